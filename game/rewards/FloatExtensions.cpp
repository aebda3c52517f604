#include "game/rewards/FloatExtensions.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace game {

namespace {

// std::nearbyint under the default rounding mode takes halves to the even neighbour.
float snapped(float q, FloatExtensions::ROUNDING roundTowards) {
  switch (roundTowards) {
    case FloatExtensions::ROUNDING::UP:
      return std::ceil(q);
    case FloatExtensions::ROUNDING::DOWN:
      return std::floor(q);
    default:
      return std::nearbyint(q);
  }
}

// Rounded to a whole number the way the number is shown with no decimals, then read back.
float wholeAsShown(float v) {
  const std::string shown = fmt::format("{:.0f}", v);
  return std::strtof(shown.c_str(), nullptr);
}

}  // namespace

float FloatExtensions::ToNearestMultiple(float f, int multiple, ROUNDING roundTowards) {
  if (multiple == 0) return f;
  const float m = static_cast<float>(multiple);
  return snapped(f / m, roundTowards) * m;
}

float FloatExtensions::ToNearestMultiple(float f, float multiple, ROUNDING roundTowards) {
  const float a = wholeAsShown(f * 100.0f);
  const float b = wholeAsShown(multiple * 100.0f);
  if (b == 0.0f || !std::isfinite(a) || !std::isfinite(b)) return f;
  return b * snapped(a / b, roundTowards) / 100.0f;
}

}  // namespace game
