// Headless Dear ImGui: a context with the overlay's style and a built font atlas,
// frames driven by a scripted mouse and keyboard, no window and no GL.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/devtools/dev_style.h"
#include "engine/devtools/inspector.h"

namespace eng::test {

class HeadlessImGui {
 public:
  /// Makes `context` (or a new one owned here) current and ready for frames.
  explicit HeadlessImGui(Vec2 display, ImGuiContext* context = nullptr) {
    owned_ = context == nullptr;
    ctx_ = owned_ ? ImGui::CreateContext() : context;
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(display.x, display.y);
    io.DeltaTime = 1.0f / 60.0f;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    applyDevStyle(1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessImGui() {
    if (owned_) ImGui::DestroyContext(ctx_);
  }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  /// One frame: the mouse at `mouse` (held or not), then `ui` builds the frame.
  void frame(const std::function<void()>& ui) {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(mouse.x, mouse.y);
    io.MouseDown[0] = mouseDown;
    io.KeyCtrl = ctrl;
    ImGui::NewFrame();
    ui();
    ImGui::Render();
    for (bool& k : io.KeysDown) k = false;
  }

  Vec2 mouse{-1000.0f};
  bool mouseDown = false;
  bool ctrl = false;

 private:
  ImGuiContext* ctx_ = nullptr;
  bool owned_ = false;
};

/// Drives widgets as a person would: clicks, Ctrl+click and typing, one frame each.
class WidgetDriver {
 public:
  WidgetDriver(HeadlessImGui& gui, std::function<void()> ui) : gui_(gui), ui_(std::move(ui)) {}

  void idle() { gui_.frame(ui_); }
  void click(Vec2 p, bool ctrl = false) {
    gui_.mouse = p;
    gui_.ctrl = ctrl;
    gui_.mouseDown = true;
    idle();
    gui_.mouseDown = false;
    idle();
    gui_.ctrl = false;
    idle();
  }
  void type(const std::string& text) {
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    idle();
  }
  void key(ImGuiKey k, bool ctrl = false) {
    gui_.ctrl = ctrl;
    ImGui::GetIO().KeysDown[k] = true;
    idle();
    gui_.ctrl = false;
    idle();
  }
  /// Ctrl+click turns a drag widget into a text field with everything selected.
  void ctrlClickType(Vec2 p, const std::string& text) {
    click(p, true);
    type(text);
    key(ImGuiKey_Enter);
  }
  /// Focuses a text field, selects all and types over it.
  void clickSelectAllType(Vec2 p, const std::string& text) {
    click(p);
    key(ImGuiKey_A, true);
    type(text);
    key(ImGuiKey_Enter);
  }

 private:
  HeadlessImGui& gui_;
  std::function<void()> ui_;
};

}  // namespace eng::test
