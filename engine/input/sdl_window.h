// The desktop window: an SDL window with an OpenGL 3.3 core context, and the SDL
// event pump as an InputSource.
//
// Works with any SDL video driver, including SDL_VIDEODRIVER=offscreen (no display)
// and Xvfb. One window per process; it owns SDL's video subsystem while it lives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/input/input.h"
#include "engine/platform/library_versions.h"

struct SDL_Window;
union SDL_Event;

namespace eng {

struct WindowOptions {
  std::string title = "Game";
  /// Window size in screen coordinates; portrait by default.
  int width = 540;
  int height = 960;
  bool resizable = true;
  /// Swap waits for the display refresh.
  bool vsync = true;
  /// Ask for 4x multisampling; falls back to none when the driver refuses. Off by
  /// default: the renderer antialiases a plain screen itself, at a fraction of the
  /// cost on a software rasteriser.
  bool msaa = false;
  /// Never shown on screen (screenshot and test runs); rendering still works.
  bool hidden = false;
};

class SdlInputSource;

class SdlWindow {
 public:
  /// Opens the window and makes its GL context current. nullptr (and `error` set to
  /// SDL's reason) when no window or GL 3.3 core context can be had.
  static std::unique_ptr<SdlWindow> open(const WindowOptions& options, std::string* error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// Size of the GL framebuffer in pixels (what the renderer draws into).
  glm::ivec2 drawableSize() const;
  /// Size in screen coordinates (equals drawableSize() unless the display scales).
  glm::ivec2 windowSize() const;
  /// Presents the frame drawn since the last swap.
  void swap();
  void makeCurrent();
  /// False when the driver refused to change the swap interval.
  bool setVsync(bool on);
  void setTitle(const std::string& title);
  /// Full screen at the desktop's resolution, or back to a window of the earlier size.
  void setFullscreen(bool on);
  /// Resizes the (windowed) window, in screen coordinates.
  void setWindowSize(int width, int height);
  /// The window's top-left corner on the desktop, in screen coordinates.
  glm::ivec2 windowPosition() const;
  /// Moves the window's top-left corner there, when at least 64 x 32 of the window then
  /// lies on a display (a place remembered on a display since unplugged would hide it);
  /// false, leaving the window where it is, otherwise.
  bool setWindowPosition(int x, int y);
  /// Waits until at least 1/targetFrameRate real seconds have passed since the previous
  /// call (no wait when targetFrameRate <= 0), then returns the real seconds since the
  /// previous call (0 on the first). The frame loop calls it once per frame.
  double pace(int targetFrameRate);
  /// MSAA samples of the default framebuffer (0 when none).
  int samples() const { return samples_; }
  /// "3.3 (Core Profile) Mesa ..." as GL reports it.
  std::string glVersion() const;

  /// A new event pump for this window. It must not outlive the window.
  std::unique_ptr<SdlInputSource> createInputSource();

  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  SdlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int samples_ = 0;
  uint64_t lastPace_ = 0;  // performance counter at the previous pace(), 0 before
};

/// Pumps SDL events. Mouse button 1 and the first finger down drive the pointer, one
/// press at a time: while a finger holds it, other fingers and the mouse are ignored
/// until it lifts, and while the button holds it every finger is (other buttons and
/// mouse events synthesised from touches are always ignored);
/// keyboard keys map to Key (repeats dropped); closing the window or SDL_QUIT gives
/// Quit. Positions are drawable pixels, origin top-left.
class SdlInputSource : public InputSource {
 public:
  explicit SdlInputSource(const SdlWindow& window) : window_(window) {}
  void poll(int64_t frame, std::vector<InputEvent>& out) override;
  /// Maps one SDL event, appending 0 or 1 events; also used by poll.
  void translate(const SDL_Event& e, std::vector<InputEvent>& out);

  /// Sees every SDL event first (the developer panel's backend); returning true
  /// consumes it, so it produces no InputEvent.
  std::function<bool(const SDL_Event&)> eventFilter;

 private:
  enum class Holder { None, Mouse, Finger };
  bool holds(int64_t touch, int64_t finger) const {
    return holder_ == Holder::Finger && touch == touch_ && finger == finger_;
  }

  const SdlWindow& window_;
  Holder holder_ = Holder::None;
  // The touch device and finger holding the pointer (finger ids are per device).
  int64_t touch_ = -1;
  int64_t finger_ = -1;
};

/// SDL (the one loaded) and libepoxy (as built against; it cannot tell its own).
std::vector<LibraryVersion> windowLibraryVersions();

/// The Key for an SDL keycode (SDL_Keycode); Key::Unknown when unmapped.
Key keyFromSdl(int sdlKeycode);

}  // namespace eng
