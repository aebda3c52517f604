#include "engine/input/sdl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <sched.h>

#include <cstdlib>
#include <string>

namespace eng {

namespace {

// SDL reads these when a window and its context are created, so they must be set before each
// attempt. The multisample values are written in both cases, so a retry without it clears what the
// first attempt asked for.
void setGlAttributes(bool msaa) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa ? 4 : 0);
}

// Mesa's software rasteriser draws with a thread per processor it counts, and not
// every version counts only the processors this process may run on: a game pinned to
// one or two cores would share them with a dozen drawing threads. It is told the cores
// the process has before the first context is made, unless the user said otherwise.
// On one core it draws on the calling thread, with no hand-over to another.
void chooseRasteriserThreads() {
  if (std::getenv("LP_NUM_THREADS") != nullptr) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  const int cores = CPU_COUNT(&set);
  if (cores <= 0) return;
  const int threads = cores == 1 ? 0 : cores;
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& o, std::string* error) {
  chooseRasteriserThreads();
  auto fail = [&](const char* what) -> std::unique_ptr<SdlWindow> {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail("SDL video init failed");

  std::unique_ptr<SdlWindow> w(new SdlWindow());
  Uint32 flags = SDL_WINDOW_OPENGL | (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // On a high-density display the drawable is larger than the window's size in screen
  // coordinates: the picture is drawn at pixel size, and everything laid out from the
  // drawable size keeps its physical size.
  flags |= SDL_WINDOW_ALLOW_HIGHDPI;

  // Multisampled pixel formats are the part drivers refuse most; try without before
  // giving up.
  for (bool msaa : {o.msaa, false}) {
    setGlAttributes(msaa);
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (w->window_) {
      w->context_ = SDL_GL_CreateContext(w->window_);
      if (w->context_) break;
      SDL_DestroyWindow(w->window_);
      w->window_ = nullptr;
    }
    if (!msaa) break;
  }
  if (!w->window_) return fail("cannot create a window with an OpenGL 3.3 core context");

  SDL_GL_MakeCurrent(w->window_, w->context_);
  w->setVsync(o.vsync);
  int buffers = 0, samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  w->samples_ = buffers > 0 ? samples : 0;
  if (w->samples_ > 0) glEnable(GL_MULTISAMPLE);
  return w;
}

// The context goes before its window, and both before the subsystem. The null tests cover an
// open() that failed part way.
SdlWindow::~SdlWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 SdlWindow::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 SdlWindow::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void SdlWindow::swap() {
  SDL_GL_SwapWindow(window_);
}

void SdlWindow::makeCurrent() {
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

// Applies to the GL context that is current, so call makeCurrent() first if another one may be.
bool SdlWindow::setVsync(bool on) {
  return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void SdlWindow::setTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlWindow::setFullscreen(bool on) {
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::setWindowSize(int width, int height) {
  SDL_SetWindowSize(window_, width, height);
}

glm::ivec2 SdlWindow::windowPosition() const {
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  return {x, y};
}

bool SdlWindow::setWindowPosition(int x, int y) {
  const glm::ivec2 size = windowSize();
  const SDL_Rect placed{x, y, size.x, size.y};
  for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
    SDL_Rect bounds, shown;
    if (SDL_GetDisplayBounds(d, &bounds) != 0) continue;
    if (SDL_IntersectRect(&placed, &bounds, &shown) == SDL_TRUE && shown.w >= 64 && shown.h >= 32) {
      SDL_SetWindowPosition(window_, x, y);
      return true;
    }
  }
  return false;
}

double SdlWindow::pace(int targetFrameRate) {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const uint64_t now = SDL_GetPerformanceCounter();
  // The first call has nothing to measure from, so it only records the time.
  if (lastPace_ == 0) {
    lastPace_ = now;
    return 0.0;
  }
  if (targetFrameRate > 0) {
    const auto period = static_cast<uint64_t>(freq / targetFrameRate);
    // Counted from the previous call, so time spent on the frame is part of the period: at 60
    // frames a second, a frame that took 10 ms waits about 6.7 ms more.
    const uint64_t due = lastPace_ + period;
    // Sleep in whole milliseconds while more than two remain (SDL_Delay can oversleep by
    // about one), then spin the rest for an even pace.
    for (uint64_t t = SDL_GetPerformanceCounter(); t < due; t = SDL_GetPerformanceCounter()) {
      const double leftMs = static_cast<double>(due - t) * 1000.0 / freq;
      // With 6.7 ms left this sleeps 5 ms, and the remaining 1.7 ms or so are spun.
      if (leftMs > 2.0) SDL_Delay(static_cast<Uint32>(leftMs - 1.0));
    }
  }
  const uint64_t end = SDL_GetPerformanceCounter();
  const double elapsed = static_cast<double>(end - lastPace_) / freq;
  // The next period starts at the real end of this wait, not at `due`, so a late frame is not made
  // up for by shorter ones after it.
  lastPace_ = end;
  return elapsed;
}

// Needs a current context; without one glGetString gives null, which must not reach the
// std::string constructor.
std::string SdlWindow::glVersion() const {
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return v ? v : "";
}

std::unique_ptr<SdlInputSource> SdlWindow::createInputSource() {
  return std::make_unique<SdlInputSource>(*this);
}

std::vector<LibraryVersion> windowLibraryVersions() {
  SDL_version v{};
  SDL_GetVersion(&v);
  return {{"SDL2", fmt::format("{}.{}.{}", v.major, v.minor, v.patch)},
          {"libepoxy", BONECRUX_EPOXY_VERSION}};
}

// Letters and digits are mapped by offset: SDLK_c is 2 past SDLK_a, giving Key::C. This relies on
// A to Z and Num0 to Num9 staying in unbroken order in Key.
Key keyFromSdl(int code) {
  if (code >= SDLK_a && code <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  switch (code) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_F1:
      return Key::F1;
    case SDLK_F2:
      return Key::F2;
    case SDLK_F3:
      return Key::F3;
    case SDLK_F12:
      return Key::F12;
    default:
      return Key::Unknown;
  }
}

// Empties SDL's queue on each call. The frame number is not needed, as live events belong to the
// frame that polls them.
void SdlInputSource::poll(int64_t /*frame*/, std::vector<InputEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (eventFilter && eventFilter(e)) continue;
    translate(e, out);
  }
}

void SdlInputSource::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  const glm::ivec2 drawable = window_.drawableSize();
  const glm::ivec2 win = window_.windowSize();
  // Mouse coordinates are screen coordinates; scale them to drawable pixels so they
  // match what the renderer and the interface lay out in.
  auto fromWindow = [&](int x, int y) {
    Vec2 scale(win.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(win.x) : 1.0f,
               win.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(win.y) : 1.0f);
    return Vec2(static_cast<float>(x), static_cast<float>(y)) * scale;
  };
  auto fromTouch = [&](float x, float y) {
    return Vec2(x * static_cast<float>(drawable.x), y * static_cast<float>(drawable.y));
  };
  auto emit = [&](InputEvent::Type type, Vec2 p, Key k = Key::Unknown) {
    InputEvent ev;
    ev.type = type;
    ev.position = p;
    ev.key = k;
    out.push_back(ev);
  };

  switch (e.type) {
    case SDL_QUIT:
      emit(InputEvent::Type::Quit, Vec2(0.0f));
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) emit(InputEvent::Type::Quit, Vec2(0.0f));
      break;
    // One press at a time drives the pointer, whichever began it: while a finger holds
    // it the mouse is ignored (some window systems send their own pointer copy of a
    // touch, not marked as SDL's), and while the mouse button holds it every finger is.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (holder_ != Holder::None) break;
      holder_ = Holder::Mouse;
      emit(InputEvent::Type::PointerDown, fromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (holder_ != Holder::Mouse) break;
      holder_ = Holder::None;
      emit(InputEvent::Type::PointerUp, fromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || holder_ == Holder::Finger) break;
      emit(InputEvent::Type::PointerMove, fromWindow(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
      if (holder_ != Holder::None) break;
      holder_ = Holder::Finger;
      touch_ = e.tfinger.touchId;
      finger_ = e.tfinger.fingerId;
      emit(InputEvent::Type::PointerDown, fromTouch(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      if (!holds(e.tfinger.touchId, e.tfinger.fingerId)) break;
      emit(InputEvent::Type::PointerMove, fromTouch(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      if (!holds(e.tfinger.touchId, e.tfinger.fingerId)) break;
      holder_ = Holder::None;
      emit(InputEvent::Type::PointerUp, fromTouch(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      Key k = keyFromSdl(e.key.keysym.sym);
      if (k == Key::Unknown) break;
      emit(e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, Vec2(0.0f),
           k);
      break;
    }
    default:
      break;
  }
}

}  // namespace eng
