// Small drivers that move a level's hazards. Each moves its own object's transform in
// fixedUpdate, on the physics clock, so a kinematic Rigidbody on the same object
// follows and shoves what it meets. All motion is a pure function of the time since
// the level began plus a designer phase, so runs repeat exactly.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace game {

/// Turns about a local axis at a constant rate (saw blades, rotating bars).
class Spinner : public eng::Component {
  ENG_COMPONENT(Spinner)
 public:
  /// Axis in the object's parent space (normalised when used).
  eng::Vec3 axis{0.0f, 0.0f, 1.0f};
  /// Degrees per second; the sign picks the direction.
  float speed = 360.0f;

  void start() override;
  void fixedUpdate() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Quat rest_{1.0f, 0.0f, 0.0f, 0.0f};
  float elapsed_ = 0.0f;
};

/// Swings about a local axis: angle = amplitude * sin(2 pi (t / period + phase)).
class Pendulum : public eng::Component {
  ENG_COMPONENT(Pendulum)
 public:
  eng::Vec3 axis{0.0f, 0.0f, 1.0f};
  /// Degrees either side of the rest pose.
  float amplitude = 50.0f;
  /// Seconds of one full swing, > 0.
  float period = 2.4f;
  /// Fraction of a period to start at, 0..1.
  float phase = 0.0f;

  void start() override;
  void fixedUpdate() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Quat rest_{1.0f, 0.0f, 0.0f, 0.0f};
  float elapsed_ = 0.0f;
};

/// Slides from its rest position by `travel` and back: waits `holdSeconds` at rest,
/// moves out in `outSeconds`, holds `holdSeconds`, returns in `backSeconds`.
class Crusher : public eng::Component {
  ENG_COMPONENT(Crusher)
 public:
  /// Offset at full travel, parent space.
  eng::Vec3 travel{0.0f, -2.0f, 0.0f};
  float outSeconds = 0.35f;
  float holdSeconds = 0.6f;
  float backSeconds = 1.2f;
  /// Fraction of a cycle to start at, 0..1.
  float phase = 0.0f;

  /// 0 at rest .. 1 at full travel, `t` seconds into the motion.
  float extension(float t) const;

  void start() override;
  void fixedUpdate() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Vec3 rest_{0.0f};
  float elapsed_ = 0.0f;
};

}  // namespace game
