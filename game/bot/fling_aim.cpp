#include "game/bot/fling_aim.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace bot {

namespace {

// A drag shorter than this does not fling at all (the game's threshold is 1).
constexpr float kShortestDrag = 1.2f;
// Tops tried above the target, lowest first: the lowest reachable one is the straightest
// flight, the higher ones fall onto the target from above.
constexpr float kTops[] = {0.4f, 0.8f, 1.3f, 2.0f, 3.0f};

}  // namespace

BodyState BodyState::after(float seconds, float gravity) const {
  BodyState b = *this;
  b.centre += velocity * seconds - eng::Vec3(0.0f, 0.5f * gravity * seconds * seconds, 0.0f);
  b.velocity.y -= gravity * seconds;
  b.kept.y -= gravity * seconds;
  return b;
}

BodyState measureBody(eng::Object& root, const eng::Object* spine) {
  BodyState b;
  eng::Vec3 weighted(0.0f), momentum(0.0f), others(0.0f);
  for (eng::Rigidbody* rb : root.getComponentsInChildren<eng::Rigidbody>()) {
    if (rb->isKinematic) continue;
    weighted += rb->worldCenterOfMass() * rb->mass;
    momentum += rb->velocity() * rb->mass;
    if (&rb->object() != spine) others += rb->velocity() * rb->mass;
    b.mass += rb->mass;
  }
  if (b.mass > 0.0f) {
    b.centre = weighted / b.mass;
    b.velocity = momentum / b.mass;
    b.kept = others / b.mass;
  }
  return b;
}

FlingAim::Fling FlingAim::through(const BodyState& body, eng::Vec3 target, float above,
                                  bool fromAbove) const {
  const float dx = target.x - body.centre.x;
  const float dy = target.y - body.centre.y;
  const float perUnit = force_ * gain_ / std::max(body.mass, 1e-3f);  // m/s per unit of drag
  Fling best;
  float bestSpeed = 1e9f;
  for (float top : kTops) {
    if (top < above) continue;
    // The top of the flight lies `top` above the target (and at least a little above
    // the start); the target is passed on the way up when that leaves time, else on
    // the way down.
    const float rise = std::max(dy + top, 0.3f);
    const float vy = std::sqrt(2.0f * gravity_ * rise);
    const float toTop = vy / gravity_;
    const float fall = std::sqrt(2.0f * gravity_ * std::max(rise - dy, 0.0f)) / gravity_;
    float t = toTop - fall;  // the rising crossing
    if (t < 0.3f || fromAbove) t = toTop + fall;
    const eng::Vec3 v(dx / t, vy, 0.0f);
    eng::Vec3 push = v - eng::Vec3(body.kept.x, body.kept.y, 0.0f);
    const float speed = std::max(glm::length(push), 1e-3f);
    const float drag = speed / perUnit;
    Fling f;
    f.dir = push / speed;
    f.dragLength = std::clamp(drag, kShortestDrag, maxDrag_);
    f.push = f.dir * f.dragLength * perUnit;
    f.velocity = body.kept + f.push;
    f.reaches = drag <= maxDrag_;
    if (f.reaches) return f;
    if (speed < bestSpeed) {
      bestSpeed = speed;
      best = f;
    }
  }
  return best;
}

bool FlingAim::canReach(const BodyState& body, eng::Vec3 target, float above,
                        bool fromAbove) const {
  return through(body, target, above, fromAbove).reaches;
}

void FlingAim::flung(const Fling& plan) {
  planned_ = plan.push;
  kept_ = plan.velocity - plan.push;
  watching_ = glm::length(planned_) > 0.5f;
}

void FlingAim::observe(const BodyState& body, float secondsSince) {
  if (!watching_) return;
  watching_ = false;
  // Only the speed the push added counts, along the push, with what gravity took since.
  const eng::Vec3 v = body.velocity + eng::Vec3(0.0f, gravity_ * secondsSince, 0.0f) - kept_;
  const float along = glm::dot(v, planned_) / glm::dot(planned_, planned_);
  const float seen = std::clamp(along * gain_, 0.4f, 1.6f);
  gain_ = 0.6f * gain_ + 0.4f * seen;
}

}  // namespace bot
