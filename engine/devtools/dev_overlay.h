// The developer overlay: a Dear ImGui layer drawn over the game in the desktop
// window, with panels the game registers.
//
// Frame order in the app:
//   world.step()               the window's event pump runs the overlay's event filter
//   renderer draws the frame
//   overlay.beginFrame()       starts an ImGui frame (the caller may add its own ImGui calls)
//   overlay.endFrameAndDraw()  adds the toggle button and the open panel window, draws them
//   window.swap()
//
// Input: ImGui sees every SDL event first. It keeps a mouse press (and the drag and
// release that follow) that lands on one of its windows or while it wants the
// mouse, and keyboard events while a text field has focus; everything else reaches
// the game unchanged. F1 and the corner button open and close the panel window.
//
// Without attach() the overlay builds nothing and draws nothing: beginFrame and
// endFrameAndDraw return at once, so headless runs pay only for its construction.
#pragma once

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/devtools/inspector.h"
#include "engine/platform/library_versions.h"

struct ImGuiContext;
union SDL_Event;

namespace eng {

/// Dear ImGui, as built against.
LibraryVersion overlayLibraryVersion();

class SdlWindow;
class SdlInputSource;

class DevOverlay {
 public:
  /// Creates the overlay's own ImGui context (no window, no GL, no fonts yet).
  DevOverlay();
  /// Shuts the backends down and removes the event filter if still attached.
  ~DevOverlay();
  DevOverlay(const DevOverlay&) = delete;
  DevOverlay& operator=(const DevOverlay&) = delete;

  /// Connects to the window: styles and sizes the overlay for it, starts ImGui's SDL
  /// and OpenGL 3 backends on the window's GL context (which must be current) and
  /// installs the event filter on `input`. Both must outlive the overlay or a
  /// detach(). False (and nothing installed) when the GL backend cannot start.
  bool attach(SdlWindow& window, SdlInputSource& input);
  /// Removes the filter and frees the GL objects (the GL context must be current).
  void detach();
  bool attached() const { return attached_; }

  /// Starts an ImGui frame. Nothing when not attached.
  void beginFrame();
  /// Builds the overlay's windows into the frame, renders and draws it into the
  /// current framebuffer. Call after the game's frame was drawn, before the swap.
  void endFrameAndDraw();

  /// Adds a tab to the panel window; `drawImGui` runs each frame while the tab is
  /// shown, inside the window. A panel with an existing name replaces it.
  void addPanel(std::string name, std::function<void()> drawImGui);
  /// Adds the object inspector over `world` as the panel "Inspector" and returns it
  /// (owned by the overlay; `world` must outlive the overlay).
  Inspector& addInspector(World& world, std::string name = "Inspector");
  bool removePanel(const std::string& name);
  std::vector<std::string> panelNames() const;

  /// The panel window is open. The game blocks its own world input while it is.
  bool isOpen() const { return open_; }
  void setOpen(bool open) { open_ = open; }
  void toggle() { open_ = !open_; }

  /// The overlay's ImGui context.
  ImGuiContext* context() const { return context_; }

  /// Builds the corner toggle button and, when open, the panel window into the
  /// current frame of the overlay's context. endFrameAndDraw calls it; headless
  /// callers call it between their own ImGui::NewFrame and ImGui::Render.
  void buildUi();
  /// The event filter: true consumes the event (the game never sees it). Tracks the
  /// pointer for ImGui. Works without attach(), except that keyboard and text reach
  /// ImGui only through the attached SDL backend.
  bool handleEvent(const SDL_Event& e);
  /// True when `p` (screen units, origin top-left) lies on a window the last frame
  /// showed.
  bool covers(Vec2 p) const;
  /// Screen rectangle of the corner toggle button in the last frame.
  DevRect toggleButtonRect() const { return toggleRect_; }
  /// Screen rectangle of the panel window in the last frame (empty when closed).
  DevRect panelRect() const { return panelRect_; }
  /// Copies the pointer state gathered by handleEvent into ImGui's input; beginFrame
  /// calls it after the backends, headless callers before ImGui::NewFrame.
  void feedPointer();

 private:
  struct Panel {
    std::string name;
    std::function<void()> draw;
  };
  void makeCurrent() const;

  ImGuiContext* context_ = nullptr;
  SdlInputSource* input_ = nullptr;
  bool attached_ = false;
  bool open_ = false;
  bool inFrame_ = false;
  std::vector<Panel> panels_;
  std::vector<std::unique_ptr<Inspector>> inspectors_;
  DevRect toggleRect_, panelRect_;

  // Pointer state for ImGui, in screen units.
  Vec2 pointer_{-1.0e9f};
  bool pointerHeld_ = false;
  bool pointerPressed_ = false;   // went down since the last feedPointer (a click within one frame)
  bool pointerCaptured_ = false;  // the press went to ImGui: its drag and release stay there
  long long finger_ = -1;         // SDL finger id being tracked, -1 when none
  bool fingerCaptured_ = false;
  std::bitset<512> keysCaptured_;  // scancodes whose press ImGui kept
};

}  // namespace eng
