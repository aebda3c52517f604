#include "engine/platform/random.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace eng {

Random& Random::shared() {
  static Random random;
  return random;
}

void Random::seed(int seedValue) {
  // Spreads one 32-bit seed over the four words with a multiplicative recurrence, so
  // neighbouring seeds start far apart and no seed gives the all-zero state.
  uint32_t s = static_cast<uint32_t>(seedValue);
  state_.x = s;
  state_.y = state_.x * 1812433253u + 1u;
  state_.z = state_.y * 1812433253u + 1u;
  state_.w = state_.z * 1812433253u + 1u;
}

void Random::setState(State state) {
  if (state == State{}) {
    seed(0);
  } else {
    state_ = state;
  }
}

uint32_t Random::next() {
  uint32_t t = state_.x ^ (state_.x << 11);
  state_.x = state_.y;
  state_.y = state_.z;
  state_.z = state_.w;
  state_.w = state_.w ^ (state_.w >> 19) ^ t ^ (t >> 8);
  return state_.w;
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  // Multiply-and-shift maps the draw onto the span without a division; the span of
  // any two ints fits in 32 bits unsigned.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  uint64_t offset = (static_cast<uint64_t>(next()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

float Random::value() {
  constexpr uint32_t kSteps = (1u << 23) - 1u;
  return static_cast<float>(next() >> 9) / static_cast<float>(kSteps);
}

float Random::range(float min, float max) {
  float t = value();
  // The two-sided blend hits both ends exactly at t = 0 and t = 1; the clamp keeps
  // rounding in between from stepping outside.
  float v = (1.0f - t) * min + t * max;
  return std::clamp(v, std::min(min, max), std::max(min, max));
}

glm::vec3 Random::insideUnitSphere() {
  for (;;) {
    glm::vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

glm::vec2 Random::insideUnitCircle() {
  for (;;) {
    glm::vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

glm::vec3 Random::onUnitSphere() {
  for (;;) {
    glm::vec3 p = insideUnitSphere();
    float lengthSquared = glm::dot(p, p);
    // Points near the centre have no reliable direction.
    if (lengthSquared > 1e-4f) return p / std::sqrt(lengthSquared);
  }
}

}  // namespace eng
