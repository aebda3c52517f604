// The SDL window under the offscreen video driver: a real GL context and the real
// event mapping, no display needed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/sdl_window.h"

// Mesa's GL driver keeps allocations until it is unloaded, and it is unloaded before
// the leak checker runs, so its reports cannot be suppressed by name. Memory errors
// are still caught; only the leak report is off in this executable.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace eng {
namespace {

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offscreen unless the caller picked a driver (SDL_VIDEODRIVER=x11 under Xvfb).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.title = "window test";
    o.hidden = true;
    o.vsync = false;
    std::string error;
    window = SdlWindow::open(o, &error);
    if (!window) GTEST_SKIP() << "no offscreen GL window here: " << error;
  }
  std::unique_ptr<SdlWindow> window;
};

TEST_F(SdlWindowTest, OpensPortraitGl33CoreAndDraws) {
  EXPECT_EQ(window->drawableSize(), glm::ivec2(540, 960));
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 33) << window->glVersion();
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, window->samples());
  RecordProperty("msaa_samples", window->samples());

  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // A multisampled default framebuffer cannot be read directly: resolve into a plain one.
  GLuint fbo = 0, rb = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 540, 960);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, 540, 960, 0, 0, 540, 960, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  unsigned char px[4] = {};
  glReadPixels(270, 480, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &rb);
  window->swap();
}

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event keyboard(Uint32 type, SDL_Keycode k, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  e.key.repeat = repeat;
  return e;
}

TEST_F(SdlWindowTest, EventPumpDrivesInput) {
  World world;
  Input* input = world.emplace<Input>();
  input->setSource(window->createInputSource());
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
  push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200));
  push(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT));  // not the pointer
  push(keyboard(SDL_KEYDOWN, SDLK_n));
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerPressed());
  EXPECT_EQ(input->pointerPosition(), Vec2(100, 200));
  EXPECT_TRUE(input->keyPressed(Key::N));

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 150;
  motion.motion.y = 260;
  push(motion);
  push(mouseButton(SDL_MOUSEBUTTONUP, 40, 40, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));  // synthesised
  push(keyboard(SDL_KEYDOWN, SDLK_n, 1));  // a repeat is no new press
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerHeld());
  EXPECT_FALSE(input->pointerReleased());
  EXPECT_EQ(input->pointerPosition(), Vec2(150, 260));
  EXPECT_FALSE(input->keyPressed(Key::N));
  EXPECT_TRUE(input->keyHeld(Key::N));

  push(mouseButton(SDL_MOUSEBUTTONUP, 150, 260));
  push(keyboard(SDL_KEYUP, SDLK_n));
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerReleased());
  EXPECT_TRUE(input->keyReleased(Key::N));

  // The first finger is the pointer, in drawable pixels; a second finger is ignored.
  push(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  push(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerPressed());
  EXPECT_EQ(input->pointerPosition(), Vec2(270, 240));
  push(finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
  push(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
  // The window system's own pointer copy of the touch (not marked as SDL's) is no
  // second press and does not move the finger's pointer.
  push(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  SDL_Event copy{};
  copy.type = SDL_MOUSEMOTION;
  copy.motion.x = 11;
  copy.motion.y = 11;
  push(copy);
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerHeld());
  EXPECT_FALSE(input->pointerPressed());
  EXPECT_EQ(input->pointerPosition(), Vec2(270, 480));
  // The same finger id on another touch device is another finger.
  SDL_Event other = finger(SDL_FINGERUP, 7, 0.1f, 0.1f);
  other.tfinger.touchId = 3;
  push(other);
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerHeld());
  push(finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
  push(mouseButton(SDL_MOUSEBUTTONUP, 10, 10));  // the copy's release: nothing is held
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerReleased());
  EXPECT_EQ(input->pointerPosition(), Vec2(270, 480));

  // While the mouse button holds the pointer, a finger is ignored until it is released.
  push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100));
  push(finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f));
  world.step(1.0f / 60.0f);
  EXPECT_EQ(input->pointerPosition(), Vec2(100, 100));
  push(finger(SDL_FINGERUP, 9, 0.5f, 0.5f));
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerHeld());
  push(mouseButton(SDL_MOUSEBUTTONUP, 100, 100));
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->pointerReleased());

  EXPECT_FALSE(input->quitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(input->quitRequested());
}

TEST_F(SdlWindowTest, MovesOnlyWhereADisplayShowsIt) {
  const glm::ivec2 before = window->windowPosition();
  // Remembered on a display since unplugged: refused, the window stays where it is.
  EXPECT_FALSE(window->setWindowPosition(100000, 100000));
  EXPECT_FALSE(window->setWindowPosition(-100000, 20));
  EXPECT_EQ(window->windowPosition(), before);
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
  EXPECT_TRUE(window->setWindowPosition(display.x + 10, display.y + 20));
  EXPECT_EQ(window->windowPosition(), glm::ivec2(display.x + 10, display.y + 20));
  // Mostly off the display's right edge, with enough left to grab it.
  EXPECT_TRUE(window->setWindowPosition(display.x + display.w - 100, display.y + 20));
}

TEST_F(SdlWindowTest, PaceKeepsFramesApart) {
  EXPECT_EQ(window->pace(100), 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_GE(window->pace(100), 0.0099);
  EXPECT_GE(window->pace(0), 0.0);  // no target: no wait, still measured
}

TEST(SdlKeys, MapsLettersDigitsAndNamedKeys) {
  EXPECT_EQ(keyFromSdl(SDLK_a), Key::A);
  EXPECT_EQ(keyFromSdl(SDLK_z), Key::Z);
  EXPECT_EQ(keyFromSdl(SDLK_0), Key::Num0);
  EXPECT_EQ(keyFromSdl(SDLK_9), Key::Num9);
  EXPECT_EQ(keyFromSdl(SDLK_SPACE), Key::Space);
  EXPECT_EQ(keyFromSdl(SDLK_KP_ENTER), Key::Enter);
  EXPECT_EQ(keyFromSdl(SDLK_F12), Key::F12);
  EXPECT_EQ(keyFromSdl(SDLK_LSHIFT), Key::Unknown);
}

}  // namespace
}  // namespace eng
