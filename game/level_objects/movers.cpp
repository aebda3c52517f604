/*
 * Drives spinning, swinging and striking level parts from elapsed time. Each mover stores its rest
 * pose in start and, in fixedUpdate, computes the new pose from that rest instead of adding to the
 * previous pose, so it does not drift away from it. start must therefore run before the first
 * fixedUpdate.
 */
#include "game/level_objects/movers.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A near-zero axis cannot be normalised without dividing by almost nothing, so Z is used instead.
eng::Vec3 unitAxis(eng::Vec3 a) {
  const float len = glm::length(a);
  return len > 1e-6f ? a / len : eng::Vec3(0.0f, 0.0f, 1.0f);
}

// Eased 0..1 for a fraction 0..1 (smooth start and stop of a slide).
float smooth(float f) {
  f = std::clamp(f, 0.0f, 1.0f);
  return f * f * (3.0f - 2.0f * f);
}

}  // namespace

// ---- Spinner -------------------------------------------------------------------------

void Spinner::reflect(eng::FieldVisitor& v) {
  eng::field(v, "axis", axis);
  eng::field(v, "speed", speed);
}

void Spinner::start() {
  rest_ = transform().localRotation();
}

void Spinner::fixedUpdate() {
  elapsed_ += time().fixedDeltaTime;
  // Wrap to keep the angle's precision over a long level.
  const float turn = std::abs(speed) > 0.0f ? 360.0f / std::abs(speed) : 0.0f;
  // Whole turns can be dropped unseen: at speed 90 a turn takes 4 s, so 4.5 s becomes 0.5 s, or 45
  // degrees instead of 405. Speed 0 gives turn 0 and skips the wrap.
  if (turn > 0.0f && elapsed_ > turn) elapsed_ = std::fmod(elapsed_, turn);
  const float angle = glm::radians(speed * elapsed_);
  transform().setLocalRotation(glm::angleAxis(angle, unitAxis(axis)) * rest_);
}

// ---- Pendulum ------------------------------------------------------------------------

void Pendulum::reflect(eng::FieldVisitor& v) {
  eng::field(v, "axis", axis);
  eng::field(v, "amplitude", amplitude);
  eng::field(v, "period", period);
  eng::field(v, "phase", phase);
}

void Pendulum::start() {
  rest_ = transform().localRotation();
  // Applies the phase at once instead of showing the rest pose first; this also advances elapsed_
  // by one step.
  fixedUpdate();
}

void Pendulum::fixedUpdate() {
  if (period <= 0.0f) return;
  elapsed_ = std::fmod(elapsed_ + time().fixedDeltaTime, period);
  // phase is a fraction of a period: 0.25 begins at full amplitude, 0.5 at the middle swinging the
  // other way.
  const float angle = amplitude * std::sin(kTwoPi * (elapsed_ / period + phase));
  transform().setLocalRotation(glm::angleAxis(glm::radians(angle), unitAxis(axis)) * rest_);
}

// ---- Crusher -------------------------------------------------------------------------

void Crusher::reflect(eng::FieldVisitor& v) {
  eng::field(v, "travel", travel);
  eng::field(v, "outSeconds", outSeconds);
  eng::field(v, "holdSeconds", holdSeconds);
  eng::field(v, "backSeconds", backSeconds);
  eng::field(v, "phase", phase);
}

// A cycle is hold at rest, strike, hold extended, return. With hold 1, out 0.5, back 2 and phase
// 0, t = 1.25 gives 0.25, t = 2 gives 1 and t = 3.5 gives 0.5. The 1 ms minimums keep the
// divisions below defined.
float Crusher::extension(float t) const {
  const float out = std::max(outSeconds, 1e-3f), hold = std::max(holdSeconds, 0.0f),
              back = std::max(backSeconds, 1e-3f);
  const float cycle = hold + out + hold + back;
  t = std::fmod(t + phase * cycle, cycle);
  // fmod keeps the sign of its first argument, so a negative phase needs one cycle added.
  if (t < 0.0f) t += cycle;
  if (t < hold) return 0.0f;
  t -= hold;
  // The strike accelerates all the way down, like a dropped weight.
  if (t < out) return (t / out) * (t / out);
  t -= out;
  if (t < hold) return 1.0f;
  t -= hold;
  return 1.0f - smooth(t / back);
}

void Crusher::start() {
  rest_ = transform().localPosition();
  transform().setLocalPosition(rest_ + travel * extension(0.0f));
}

void Crusher::fixedUpdate() {
  elapsed_ += time().fixedDeltaTime;
  // Must equal the cycle in extension, hold counted twice, or the wrap would make the crusher
  // jump.
  const float cycle = std::max(outSeconds, 1e-3f) + 2.0f * std::max(holdSeconds, 0.0f) +
                      std::max(backSeconds, 1e-3f);
  if (elapsed_ > cycle) elapsed_ = std::fmod(elapsed_, cycle);
  transform().setLocalPosition(rest_ + travel * extension(elapsed_));
}

}  // namespace game
