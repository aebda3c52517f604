/*
 * Derives an interface scale from the window size and installs a dark style and a single font into
 * the current ImGui context. The interface scale enlarges paddings, roundings and text alike,
 * while the framebuffer scale only adds pixels to the glyphs. Nothing is kept here between calls:
 * the results land in ImGui's style and IO, so a context must be current before applyDevStyle
 * runs.
 */
#include "engine/devtools/dev_style.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>

namespace eng {

namespace {

// At 540 x 960 the default 13 px font is hard to read and to hit with a finger.
constexpr float kBaseFontPixels = 20.0f;

ImVec4 rgba(int r, int g, int b, float a = 1.0f) {
  return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                static_cast<float>(b) / 255.0f, a);
}

}  // namespace

// The smaller ratio wins, so the interface fits both ways: 1080 x 1920 gives min(2, 2) = 2, but
// 1920 x 1080 gives min(3.56, 1.125) = 1.125. A zero or negative size yields 1.
float devUiScale(float width, float height) {
  if (width <= 0.0f || height <= 0.0f) return 1.0f;
  return std::max(1.0f, std::min(width / 540.0f, height / 960.0f));
}

void applyDevStyle(float uiScale, float framebufferScale) {
  // The two clamps keep the font at 20 * 0.5 * 1 = 10 px or more and the division at the end away
  // from zero.
  uiScale = std::max(uiScale, 0.5f);
  framebufferScale = std::max(framebufferScale, 1.0f);

  // Starts from a fresh style rather than the context's current one: ScaleAllSizes multiplies what
  // it finds, so sizes not set below would otherwise grow with each call.
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  style.WindowPadding = ImVec2(12, 10);
  style.FramePadding = ImVec2(8, 5);
  style.ItemSpacing = ImVec2(8, 6);
  style.ItemInnerSpacing = ImVec2(6, 4);
  style.IndentSpacing = 18;
  style.ScrollbarSize = 18;  // wide enough for a finger
  style.GrabMinSize = 14;
  style.WindowBorderSize = 1;
  style.FrameBorderSize = 0;
  style.WindowRounding = 8;
  style.ChildRounding = 6;
  style.FrameRounding = 5;
  style.PopupRounding = 6;
  style.ScrollbarRounding = 9;
  style.GrabRounding = 5;
  style.TabRounding = 5;
  style.WindowTitleAlign = ImVec2(0.5f, 0.5f);

  ImVec4* c = style.Colors;
  const ImVec4 accent = rgba(64, 156, 196);
  const ImVec4 accentHover = rgba(86, 178, 218);
  const ImVec4 accentActive = rgba(44, 128, 168);
  c[ImGuiCol_Text] = rgba(228, 231, 235);
  c[ImGuiCol_TextDisabled] = rgba(128, 134, 142);
  c[ImGuiCol_WindowBg] = rgba(24, 26, 30, 0.94f);
  c[ImGuiCol_ChildBg] = rgba(30, 33, 38, 0.60f);
  c[ImGuiCol_PopupBg] = rgba(28, 30, 35, 0.98f);
  c[ImGuiCol_Border] = rgba(60, 65, 74, 0.80f);
  c[ImGuiCol_FrameBg] = rgba(42, 46, 54);
  c[ImGuiCol_FrameBgHovered] = rgba(54, 60, 70);
  c[ImGuiCol_FrameBgActive] = rgba(62, 70, 82);
  c[ImGuiCol_TitleBg] = rgba(20, 22, 26);
  c[ImGuiCol_TitleBgActive] = rgba(30, 58, 74);
  c[ImGuiCol_TitleBgCollapsed] = rgba(20, 22, 26, 0.8f);
  c[ImGuiCol_CheckMark] = accentHover;
  c[ImGuiCol_SliderGrab] = accent;
  c[ImGuiCol_SliderGrabActive] = accentHover;
  c[ImGuiCol_Button] = rgba(48, 84, 104);
  c[ImGuiCol_ButtonHovered] = accent;
  c[ImGuiCol_ButtonActive] = accentActive;
  c[ImGuiCol_Header] = rgba(44, 72, 90);
  c[ImGuiCol_HeaderHovered] = rgba(56, 100, 124);
  c[ImGuiCol_HeaderActive] = accent;
  c[ImGuiCol_Separator] = rgba(60, 65, 74);
  c[ImGuiCol_ResizeGrip] = rgba(64, 156, 196, 0.25f);
  c[ImGuiCol_ResizeGripHovered] = rgba(64, 156, 196, 0.67f);
  c[ImGuiCol_ResizeGripActive] = accentHover;
  c[ImGuiCol_Tab] = rgba(36, 48, 58);
  c[ImGuiCol_TabHovered] = accentHover;
  c[ImGuiCol_TabActive] = rgba(48, 104, 132);
  c[ImGuiCol_TabUnfocused] = rgba(30, 36, 42);
  c[ImGuiCol_TabUnfocusedActive] = rgba(40, 70, 88);
  c[ImGuiCol_TextSelectedBg] = rgba(64, 156, 196, 0.40f);
  c[ImGuiCol_NavHighlight] = accentHover;
  // Must follow the size assignments, which are written for scale 1.
  style.ScaleAllSizes(uiScale);
  ImGui::GetStyle() = style;

  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // With uiScale 1.5 and framebufferScale 2, glyphs are rasterised at 60 px and the global scale
  // of 0.5 lays them out 30 units high.
  const float pixels = kBaseFontPixels * uiScale * framebufferScale;
  ImFont* font = nullptr;
  std::error_code ec;
  if (std::filesystem::exists(kDevFontFile, ec)) {
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    font = io.Fonts->AddFontFromFileTTF(kDevFontFile, pixels, &cfg);
  }
  // Still null when the file is missing and also when ImGui could not load it.
  if (font == nullptr) {
    ImFontConfig cfg;
    cfg.SizePixels = pixels;
    font = io.Fonts->AddFontDefault(&cfg);
  }
  io.FontDefault = font;
  // Rasterised at framebuffer density, laid out in screen units.
  io.FontGlobalScale = 1.0f / framebufferScale;
}

}  // namespace eng
