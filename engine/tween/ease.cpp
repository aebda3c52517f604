/*
 * Maps a tween's progress from 0 to 1 to an eased fraction. evaluateEase() clamps its input,
 * answers both ends itself and picks a curve for the rest; the Back and Elastic curves can leave
 * 0..1 on the way.
 */
#include <algorithm>
#include <cmath>

#include "engine/tween/tween.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979f;
// With this value OutBack peaks at about 1.1 near t = 0.58, and InBack dips to about -0.1.
constexpr float kBack = 1.70158f;

// Four parabolas that meet at 1: n is d squared, so the first reaches 1 at t = 1/d, and the later
// ones dip to 0.75, 0.9375 and 0.984375.
float outBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float evaluateEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // The ends are exact for every curve, so a finished tween lands on its end value.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t) - 1.0f);
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = 1.0f - t;
      return 1.0f - 4.0f * u * u * u;
    }
    case Ease::InBack:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    }
    case Ease::OutElastic: {
      constexpr float p = 0.3f;
      // At t = 1 this alone would give about 1.0005; the check above supplies the exact 1.
      return std::pow(2.0f, -10.0f * t) * std::sin((t - p / 4.0f) * (2.0f * kPi) / p) + 1.0f;
    }
    case Ease::OutBounce:
      return outBounce(t);
  }
  return t;
}

}  // namespace eng
