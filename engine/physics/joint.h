// Joints between a Rigidbody on the joint's object and a connected body (or the world).
//
// The rest pose is the relative pose of the two bodies when the joint is built: at
// enable, and again whenever the connected body or a joint field changes (which may
// happen at any time; the rebuild happens at the next step). Angles are degrees.
// A joint whose break force or torque is exceeded breaks: it leaves the world and its
// component is destroyed at the end of the frame.
#pragma once

#include <limits>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace eng {

class Rigidbody;
class Physics;

namespace detail {
struct JointState;
struct PhysicsImpl;
}  // namespace detail

enum class JointMotion { Locked, Limited, Free };

/// A spring that pulls towards a target; zero spring means no drive.
struct JointDrive {
  /// N*m per radian (angular) or N per metre (linear).
  float spring = 0.0f;
  /// Per radian per second (or metre per second).
  float damper = 0.0f;
};

class Joint : public Component {
 public:
  Joint() = default;
  Joint(const Joint& other);
  ~Joint() override;

  /// None: the joint holds this body to a fixed point of the world.
  Ref<Rigidbody> connectedBody;
  /// Local point of this body where the joint sits (object local space).
  Vec3 anchor{0.0f};
  /// Local point of the connected body (world point when none) matching `anchor`.
  /// Recomputed from the current pose at each build while autoConfigureConnectedAnchor.
  Vec3 connectedAnchor{0.0f};
  bool autoConfigureConnectedAnchor = true;
  /// Primary joint axis, object local space.
  Vec3 axis{1.0f, 0.0f, 0.0f};
  /// Newtons / newton-metres; infinity: unbreakable.
  float breakForce = std::numeric_limits<float>::infinity();
  float breakTorque = std::numeric_limits<float>::infinity();
  /// Whether the two joined bodies collide with each other.
  bool enableCollision = false;

  /// Same as setting connectedBody; the joint is rebuilt at the next step.
  void setConnectedBody(Rigidbody* body) { connectedBody = Ref<Rigidbody>(body); }
  /// True once the joint has broken.
  bool broken() const { return broken_; }
  /// Relative rotation (inverse(connected) * this body, world when none) captured at
  /// the last build; identity before the first.
  Quat restRelativeRotation() const { return restRelative_; }
  /// True while the joint is part of the simulation.
  bool built() const;

  void reflect(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;

 protected:
  friend class Physics;
  friend struct detail::PhysicsImpl;
  detail::JointState* state_ = nullptr;  // owned by Physics while registered
  bool broken_ = false;
  Quat restRelative_ = quatIdentity();
};

/// Six degrees of freedom, each locked, limited or free, with an angular drive.
/// Axes: x = `axis`, y = `secondaryAxis` (made perpendicular), z = their cross product.
class ConfigurableJoint : public Joint {
  ENG_COMPONENT(ConfigurableJoint)
 public:
  Vec3 secondaryAxis{0.0f, 1.0f, 0.0f};
  JointMotion xMotion = JointMotion::Free;
  JointMotion yMotion = JointMotion::Free;
  JointMotion zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free;
  JointMotion angularYMotion = JointMotion::Free;
  JointMotion angularZMotion = JointMotion::Free;
  /// Metres each way from the rest position, for Limited linear axes.
  float linearLimit = 0.0f;
  /// Degrees, for a Limited angular x: low <= 0 <= high.
  float lowAngularXLimit = -45.0f;
  float highAngularXLimit = 45.0f;
  /// Degrees each way, for Limited angular y (at most 85) and z.
  float angularYLimit = 45.0f;
  float angularZLimit = 45.0f;
  /// Pulls the body's rotation towards `targetRotation`.
  JointDrive angularDrive;
  /// The rotation the drive pulls to: this body's rotation away from the rest pose, in
  /// its own local axes (identity: hold the rest pose).
  Quat targetRotation = quatIdentity();

  void reflect(FieldVisitor& v) override;
};

/// A hinge about `axis` with optional limits, motor and spring.
class HingeJoint : public Joint {
  ENG_COMPONENT(HingeJoint)
 public:
  bool useLimits = false;
  /// Degrees about the axis from the rest pose, min <= 0 <= max.
  float minAngle = -90.0f;
  float maxAngle = 90.0f;
  bool useMotor = false;
  /// Degrees per second, and the torque cap that reaches it.
  float motorTargetVelocity = 0.0f;
  float motorForce = 0.0f;
  bool useSpring = false;
  /// Pulls towards `springTargetAngle` (degrees).
  JointDrive spring;
  float springTargetAngle = 0.0f;

  /// Current angle in degrees from the rest pose (0 when not built).
  float angle() const;

  void reflect(FieldVisitor& v) override;
};

}  // namespace eng
