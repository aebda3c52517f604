/*
 * Runs a Dear ImGui layer in its own context on top of the game's window. SDL events come in
 * through a filter that updates pointer, finger and key state and answers whether the game should
 * still see each event. Once per frame that pointer state is copied into ImGui, the toggle button
 * and tabbed panel window are built, and the result is drawn through OpenGL. The window list ImGui
 * keeps from the last built frame then decides which later presses belong to the overlay, so input
 * handling and drawing depend on each other. Entry points that call ImGui select this context
 * first, because ImGui works on one global current context.
 */
#include "engine/devtools/dev_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>

#include "engine/devtools/dev_style.h"
#include "engine/input/sdl_window.h"
#include "engine/platform/log.h"

namespace eng {

LibraryVersion overlayLibraryVersion() {
  return {"Dear ImGui", ImGui::GetVersion()};
}

namespace {

constexpr float kMargin = 8.0f;
constexpr const char* kToggleWindow = "##dev-toggle";
constexpr const char* kPanelWindow = "Developer";

// Off every window: what ImGui reads as "no mouse".
const Vec2 kNoPointer(-FLT_MAX, -FLT_MAX);

// Reads the last submitted widget, so it must be called right after that widget and before another
// is added.
DevRect itemRect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return DevRect{Vec2(a.x, a.y), Vec2(b.x, b.y)};
}

// Valid only between Begin and End, since it measures the window being filled.
DevRect windowRect() {
  const ImVec2 p = ImGui::GetWindowPos();
  const ImVec2 s = ImGui::GetWindowSize();
  return DevRect{Vec2(p.x, p.y), Vec2(p.x + s.x, p.y + s.y)};
}

}  // namespace

DevOverlay::DevOverlay() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // No imgui.ini or log files next to the game.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Dragging inside a panel drags its widgets, not the window.
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  pointer_ = kNoPointer;
  // A context that was already current is put back. With none before, the new one stays current.
  if (previous != nullptr) ImGui::SetCurrentContext(previous);
}

DevOverlay::~DevOverlay() {
  detach();
  // Comes after detach(), which may make this context current again; clearing the pointer keeps
  // ImGui from holding a context about to be destroyed.
  if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(nullptr);
  ImGui::DestroyContext(context_);
}

void DevOverlay::makeCurrent() const {
  ImGui::SetCurrentContext(context_);
}

bool DevOverlay::attach(SdlWindow& window, SdlInputSource& input) {
  if (attached_) return true;
  makeCurrent();
  const glm::ivec2 win = window.windowSize();
  const glm::ivec2 drawable = window.drawableSize();
  // Pixels per screen unit: a 540-wide window with a 1080-wide drawable gives 2. A zero width
  // falls back to 1 instead of dividing by it.
  const float fbScale =
      win.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(win.x) : 1.0f;
  applyDevStyle(devUiScale(static_cast<float>(win.x), static_cast<float>(win.y)), fbScale);
  if (!ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext())) {
    logWarning("developer overlay: the SDL backend did not start");
    return false;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    // Undo the backend that did start, so a later attach() begins from nothing.
    ImGui_ImplSDL2_Shutdown();
    logWarning("developer overlay: the OpenGL backend did not start");
    return false;
  }
  input_ = &input;
  // The filter holds a raw `this`, so detach() has to clear it before the overlay dies; the
  // destructor sees to that. It is installed last, so a failed attach leaves no filter behind.
  input_->eventFilter = [this](const SDL_Event& e) { return handleEvent(e); };
  attached_ = true;
  return true;
}

void DevOverlay::detach() {
  if (!attached_) return;
  makeCurrent();
  // Close a frame begun but never rendered, so the backends are not shut down in the middle of
  // one.
  if (inFrame_) {
    ImGui::EndFrame();
    inFrame_ = false;
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  if (input_ != nullptr) input_->eventFilter = nullptr;
  input_ = nullptr;
  attached_ = false;
}

void DevOverlay::beginFrame() {
  if (!attached_ || inFrame_) return;
  makeCurrent();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Runs after the SDL backend so these values replace the mouse state it set, and before
  // NewFrame, which reads them.
  feedPointer();
  ImGui::NewFrame();
  inFrame_ = true;
}

void DevOverlay::endFrameAndDraw() {
  if (!attached_) return;
  // A caller that adds no ImGui calls of its own may skip beginFrame().
  if (!inFrame_) beginFrame();
  makeCurrent();
  buildUi();
  ImGui::Render();
  inFrame_ = false;
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Replacing a panel keeps its tab position; a new name goes to the end.
void DevOverlay::addPanel(std::string name, std::function<void()> drawImGui) {
  for (Panel& p : panels_) {
    if (p.name == name) {
      p.draw = std::move(drawImGui);
      return;
    }
  }
  panels_.push_back(Panel{std::move(name), std::move(drawImGui)});
}

Inspector& DevOverlay::addInspector(World& world, std::string name) {
  // Held by unique_ptr so the address captured by the panel and returned to the caller survives
  // growth of the vector. Replacing or removing the panel does not destroy the inspector.
  inspectors_.push_back(std::make_unique<Inspector>(world));
  Inspector* inspector = inspectors_.back().get();
  addPanel(std::move(name), [inspector]() { inspector->draw(); });
  return *inspector;
}

bool DevOverlay::removePanel(const std::string& name) {
  auto it =
      std::find_if(panels_.begin(), panels_.end(), [&](const Panel& p) { return p.name == name; });
  if (it == panels_.end()) return false;
  panels_.erase(it);
  return true;
}

std::vector<std::string> DevOverlay::panelNames() const {
  std::vector<std::string> out;
  for (const Panel& p : panels_) out.push_back(p.name);
  return out;
}

void DevOverlay::buildUi() {
  makeCurrent();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The margin follows the style's scale: 8 units at an item spacing of 6, 16 at 12.
  const float margin = kMargin * ImGui::GetStyle().ItemSpacing.y / 6.0f;

  // Bottom-right: the top of a portrait game screen is where its counters live.
  ImGui::SetNextWindowPos(ImVec2(display.x - margin, display.y - margin), ImGuiCond_Always,
                          ImVec2(1.0f, 1.0f));
  ImGui::SetNextWindowBgAlpha(0.45f);
  const ImGuiWindowFlags toggleFlags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin(kToggleWindow, nullptr, toggleFlags)) {
    // Above the panel window, which would otherwise take the front when focused.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // Remembered because toggle() flips open_ between the push and the pop, which must stay
    // paired.
    const bool wasOpen = open_;
    if (wasOpen)
      ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button("DEV")) toggle();
    if (wasOpen) ImGui::PopStyleColor();
    toggleRect_ = itemRect();
  }
  ImGui::End();

  // Checked after the button, so a click opens or closes the panel window in the same frame.
  if (!open_) {
    panelRect_ = DevRect{};
    return;
  }
  ImGui::SetNextWindowPos(ImVec2(margin, margin), ImGuiCond_FirstUseEver);
  // On a 540 x 960 display with a margin of 8 the first size is 524 x 720.
  ImGui::SetNextWindowSize(ImVec2(display.x - 2.0f * margin, display.y * 0.75f),
                           ImGuiCond_FirstUseEver);
  // The upper limit never drops below the lower one, even on a display narrower than 160 units.
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(160.0f, 120.0f), ImVec2(std::max(display.x, 160.0f), std::max(display.y, 120.0f)));
  // The title bar's close button clears this flag; the window is still finished this frame and is
  // gone from the next.
  bool keepOpen = true;
  if (ImGui::Begin(kPanelWindow, &keepOpen,
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    if (panels_.empty()) {
      ImGui::TextDisabled("No panels registered.");
    } else if (ImGui::BeginTabBar("##panels", ImGuiTabBarFlags_FittingPolicyScroll)) {
      // By index, with a copy of the callback: a panel may add or remove panels.
      for (size_t i = 0; i < panels_.size(); ++i) {
        const std::string name = panels_[i].name;
        if (ImGui::BeginTabItem(name.c_str())) {
          std::function<void()> draw = panels_[i].draw;
          ImGui::PushID(name.c_str());
          if (draw) draw();
          ImGui::PopID();
          ImGui::EndTabItem();
        }
      }
      ImGui::EndTabBar();
    }
    panelRect_ = windowRect();
  }
  ImGui::End();
  if (!keepOpen) open_ = false;
}

// Reads context_ directly, so it works whichever context is current. Before the first frame there
// are no windows and it returns false.
bool DevOverlay::covers(Vec2 p) const {
  ImGuiContext& g = *context_;
  const ImVec2 point(p.x, p.y);
  for (ImGuiWindow* w : g.Windows) {
    if (!w->Active || w->Hidden) continue;
    if (w->Flags & ImGuiWindowFlags_NoMouseInputs) continue;
    if (w->OuterRectClipped.Contains(point)) return true;
  }
  return false;
}

void DevOverlay::feedPointer() {
  makeCurrent();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(pointer_.x, pointer_.y);
  // A press and release between two frames still reads as held for one frame.
  io.MouseDown[0] = pointerHeld_ || pointerPressed_;
  // Used up by one feed: a quick click reads as down now and up at the next call, so feed once per
  // frame.
  pointerPressed_ = false;
}

bool DevOverlay::handleEvent(const SDL_Event& e) {
  makeCurrent();
  ImGuiIO& io = ImGui::GetIO();
  if (attached_) {
    ImGui_ImplSDL2_ProcessEvent(&e);
  } else if (e.type == SDL_MOUSEWHEEL) {
    // Reduced to one step per event: 3 becomes +1, -2 becomes -1.
    io.MouseWheel += static_cast<float>((e.wheel.y > 0) - (e.wheel.y < 0));
  }
  // A press on ImGui, or anywhere while a popup is open (the press closes it).
  auto claims = [&](Vec2 p) { return covers(p) || context_->OpenPopupStack.Size > 0; };

  switch (e.type) {
    case SDL_MOUSEMOTION:
      // Touches arrive as finger events; the mouse copies SDL makes of them are skipped.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      pointer_ = Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      // Plain hovering is not captured, so the game still sees the pointer move across the
      // overlay's windows.
      return pointerCaptured_;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      const Vec2 p(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // Other buttons leave the tracked pointer alone and are judged by position only, press and
      // release separately.
      if (e.button.button != SDL_BUTTON_LEFT) return covers(p);
      pointer_ = p;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        pointerHeld_ = true;
        pointerPressed_ = true;
        pointerCaptured_ = claims(p);
        return pointerCaptured_;
      }
      pointerHeld_ = false;
      const bool captured = pointerCaptured_;
      pointerCaptured_ = false;
      return captured;
    }
    case SDL_MOUSEWHEEL:
      // Uses the last tracked position as the wheel's location.
      return covers(pointer_);
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger coordinates run from 0 to 1 across the window: 0.5 on a 540-wide display is 270.
      const Vec2 p(e.tfinger.x * io.DisplaySize.x, e.tfinger.y * io.DisplaySize.y);
      if (e.type == SDL_FINGERDOWN) {
        // Only one finger drives the pointer. Further fingers share the first one's fate until it
        // lifts.
        if (finger_ != -1) return fingerCaptured_;
        finger_ = static_cast<long long>(e.tfinger.fingerId);
        pointer_ = p;
        pointerHeld_ = true;
        pointerPressed_ = true;
        fingerCaptured_ = claims(p);
        return fingerCaptured_;
      }
      if (static_cast<long long>(e.tfinger.fingerId) != finger_) return fingerCaptured_;
      pointer_ = p;
      if (e.type == SDL_FINGERMOTION) return fingerCaptured_;
      pointerHeld_ = false;
      finger_ = -1;
      const bool captured = fingerCaptured_;
      fingerCaptured_ = false;
      return captured;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.keysym.sym == SDLK_F1) {
        // Key repeats are consumed without toggling, so holding F1 does not flicker the panel.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) toggle();
        return true;
      }
      const auto sc = static_cast<size_t>(e.key.keysym.scancode);
      // Keeps the index inside the bitset, whose set and test throw when out of range.
      if (sc >= keysCaptured_.size()) return false;
      if (e.type == SDL_KEYDOWN) {
        // WantTextInput, not WantCaptureKeyboard: the latter stays set for a frame after
        // any click on a widget, which would swallow the game's keys.
        if (io.WantTextInput) keysCaptured_.set(sc);
        // Repeats of a captured key stay captured even after the text field loses focus, until the
        // release clears the bit.
        return keysCaptured_.test(sc);
      }
      // A release goes where its press went, so no key sticks on either side.
      const bool captured = keysCaptured_.test(sc);
      keysCaptured_.reset(sc);
      return captured;
    }
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return io.WantTextInput;
    case SDL_WINDOWEVENT:
      // Leaving clears the hover, but not during a held drag, which keeps its last position.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && !pointerHeld_) pointer_ = kNoPointer;
      return false;
    default:
      return false;
  }
}

}  // namespace eng
