// The overlay drawn for real: an offscreen SDL window with a GL context, the
// overlay open over a cleared frame, the pixels read back.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

#include "engine/core/world.h"
#include "engine/devtools/dev_overlay.h"
#include "engine/input/sdl_window.h"
#include "engine/platform/log.h"

// Mesa's GL driver keeps allocations until it is unloaded, after the leak checker
// runs; memory errors are still caught, only the leak report is off here.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace eng {
namespace {

struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // bottom row first, as GL reads
  const unsigned char* at(int x, int yFromTop) const {
    return &rgba[(static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4];
  }
};

// The default framebuffer may be multisampled: resolve it into a plain one to read.
Pixels readBack(glm::ivec2 size) {
  Pixels out{size.x, size.y, std::vector<unsigned char>(static_cast<size_t>(size.x) * size.y * 4)};
  GLuint fbo = 0, rb = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &rb);
  return out;
}

class Probe : public Component {
  ENG_COMPONENT(Probe)
 public:
  float strength = 2.0f;
  Vec4 glowColor{0.2f, 0.8f, 0.4f, 1.0f};
  std::vector<int> steps{1, 2, 3};
  void reflect(FieldVisitor& v) override {
    field(v, "strength", strength);
    field(v, "glowColor", glowColor);
    field(v, "steps", steps);
  }
};

TEST(OverlayGl, DrawsTheOpenPanelOverTheFrame) {
  Log::get().setEcho(false);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions o;
  o.title = "overlay test";
  o.hidden = true;
  o.vsync = false;
  std::string error;
  auto window = SdlWindow::open(o, &error);
  if (!window) GTEST_SKIP() << "no offscreen GL window here: " << error;
  auto input = window->createInputSource();

  World world;
  Object* room = world.createObject("Room");
  world.createObject("Lamp", room)->addComponent<Probe>();

  DevOverlay overlay;
  ASSERT_TRUE(overlay.attach(*window, *input));
  ASSERT_TRUE(static_cast<bool>(input->eventFilter));
  overlay.addInspector(world).select(room->find("Lamp"));
  overlay.setOpen(true);

  const glm::ivec2 size = window->drawableSize();
  const unsigned char clear[3] = {10, 20, 30};
  // Auto-sized windows settle on their second frame; draw a few.
  for (int i = 0; i < 3; ++i) {
    glViewport(0, 0, size.x, size.y);
    glClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    overlay.beginFrame();
    overlay.endFrameAndDraw();
    if (i < 2) window->swap();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const Pixels px = readBack(size);

  auto differs = [&](int x, int y) {
    const unsigned char* p = px.at(x, y);
    return std::abs(p[0] - clear[0]) > 2 || std::abs(p[1] - clear[1]) > 2 ||
           std::abs(p[2] - clear[2]) > 2;
  };
  const DevRect panel = overlay.panelRect();
  ASSERT_GT(panel.max.y, panel.min.y);
  const float toPixels = static_cast<float>(size.x) / static_cast<float>(window->windowSize().x);
  int inside = 0, insideCount = 0, outside = 0, outsideCount = 0;
  for (int y = 0; y < size.y; y += 2) {
    for (int x = 0; x < size.x; x += 2) {
      const Vec2 p = Vec2(static_cast<float>(x), static_cast<float>(y)) / toPixels;
      const bool onPanel = p.x > panel.min.x + 2 && p.x < panel.max.x - 2 &&
                           p.y > panel.min.y + 2 && p.y < panel.max.y - 2;
      const bool onButton = overlay.covers(p);
      if (onPanel) {
        ++insideCount;
        inside += differs(x, y);
      } else if (!onButton) {
        ++outsideCount;
        outside += differs(x, y);
      }
    }
  }
  ASSERT_GT(insideCount, 0);
  ASSERT_GT(outsideCount, 0);
  EXPECT_GT(inside, insideCount * 9 / 10) << "the panel's background covers its rectangle";
  EXPECT_EQ(outside, 0) << "nothing is drawn off the overlay's windows";
  // The toggle button's own pixels are drawn too.
  const Vec2 button = overlay.toggleButtonRect().center() * toPixels;
  EXPECT_TRUE(differs(static_cast<int>(button.x), static_cast<int>(button.y)));

  overlay.detach();
  EXPECT_FALSE(static_cast<bool>(input->eventFilter));
}

}  // namespace
}  // namespace eng
