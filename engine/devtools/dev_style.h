// The look of the developer overlay: a dark, rounded Dear ImGui style with a
// font large enough to read and touch on a portrait phone-sized window.
#pragma once

namespace eng {

/// Where the overlay's font comes from; falls back to ImGui's built-in font when missing.
inline constexpr const char* kDevFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// The interface scale for a window of `width` x `height` screen units: 1 at 540 x 960,
/// growing with the smaller ratio, never below 1.
float devUiScale(float width, float height);

/// Sets the style of the current ImGui context and adds the overlay font to its atlas,
/// sized for `uiScale` (see devUiScale) and rasterised at `framebufferScale` pixels per
/// screen unit so it stays sharp on dense displays. Call before the atlas is built
/// (the first frame); calling again replaces the fonts, and the renderer must then
/// rebuild its font texture.
void applyDevStyle(float uiScale, float framebufferScale = 1.0f);

}  // namespace eng
