// Rigid bodies: mass, velocity, forces, kinematic control.
//
// A Rigidbody joins the world when enabled on an active object and leaves when
// disabled or destroyed. Its colliders are the enabled non-trigger colliders on its
// object and on descendants up to (not including) the next Rigidbody below. Before
// each step a body whose transform was moved by game code is teleported there; a
// kinematic body follows its transform every step; after the step a dynamic body
// writes its world position and rotation back to its transform. While enabled, its
// object is drawn between steps (World::drawBetweenSteps).
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace eng {

class Physics;

namespace detail {
struct BodyState;
struct PhysicsImpl;
}  // namespace detail

/// How a force vector is read.
enum class ForceMode {
  Force,           ///< newtons, applied over the next step (mass matters)
  Acceleration,    ///< m/s^2, applied over the next step (mass ignored)
  Impulse,         ///< N*s, an instant change of momentum (mass matters)
  VelocityChange,  ///< m/s, an instant change of velocity (mass ignored)
};

enum class CollisionDetection {
  Discrete,
  /// Swept against the world each step so a fast small body cannot pass through walls.
  Continuous,
};

/// Freeze flags for Rigidbody::constraints.
enum RigidbodyConstraint : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
};

class Rigidbody : public Component {
  ENG_COMPONENT(Rigidbody)
 public:
  Rigidbody() = default;
  /// Copies the designer fields and the velocity; the copy joins the world on its own.
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  // Designer fields; changes apply at the next step.
  /// Kilograms, > 0.
  float mass = 1.0f;
  /// Linear drag per second: each step velocity *= 1 / (1 + drag * dt).
  float drag = 0.0f;
  /// Angular drag per second, same rule.
  float angularDrag = 0.05f;
  bool useGravity = true;
  /// Moved only by its transform (or movePosition/moveRotation); pushes dynamic bodies.
  bool isKinematic = false;
  CollisionDetection collisionDetection = CollisionDetection::Discrete;
  /// RigidbodyConstraint flags, world axes.
  uint32_t constraints = kFreezeNone;
  /// Radians per second; faster spins are clamped after each step.
  float maxAngularVelocity = 50.0f;

  /// World-space metres per second.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  /// World-space radians per second.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// `force` in the body's local axes.
  void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// A force at a world point (adds the torque it makes about the centre of mass).
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  /// World-space torque (N*m for Force, N*m*s for Impulse; rad/s and rad/s^2 for the
  /// velocity and acceleration modes).
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// A push away from `centre`: full `force` at the centre fading linearly to zero at
  /// `radius` (radius <= 0: no fade). The push direction is from `centre` lowered by
  /// `upwardsModifier` towards the centre of mass, so a positive modifier lifts.
  /// Nothing happens to a body farther than `radius`.
  void addExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  /// Kinematic: moves there during the next step (pushing what is in the way), and the
  /// transform follows. Dynamic: a teleport at the next step.
  void movePosition(Vec3 worldPosition);
  void moveRotation(Quat worldRotation);

  /// World centre of mass (the transform's position when no colliders are attached).
  Vec3 worldCenterOfMass() const;
  /// Body pose as physics holds it (equals the transform after a step).
  Vec3 position() const;
  Quat rotation() const;

  /// A dynamic body falls asleep after two seconds slower than 0.3 m/s and 0.3 rad/s
  /// (with everything it touches or is jointed to) and costs no step while asleep; its
  /// contacts stay as they were, so stay events go on. It wakes when a velocity, an
  /// impulse or a teleport is set on it, when an awake body touches it, when a
  /// collider appears, moves or goes where it lies, or when a joint drive asks for a
  /// new target. A force or torque wakes it only when it would take it past those
  /// speeds within one step, so a steady weak push it rests against lets it sleep.
  /// A kinematic body sleeps when its transform has stood still for two seconds.
  bool isSleeping() const;
  void sleep();
  void wakeUp();

  void reflect(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class Physics;
  friend struct detail::PhysicsImpl;
  detail::BodyState* state_ = nullptr;  // owned by Physics while registered
  // Held here until the body is in the world (and kept in sync after).
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  Vec3 pendingForce_{0.0f};   // accumulated Force/Acceleration, as force
  Vec3 pendingTorque_{0.0f};  // accumulated torque
  bool hasMoveTarget_ = false;
  bool hasRotateTarget_ = false;
  Vec3 moveTarget_{0.0f};
  Quat rotateTarget_ = quatIdentity();
  bool wantSleep_ = false;
};

}  // namespace eng
