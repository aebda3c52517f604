// The ragdoll puppet: physics bodies that follow an animated target body.
//
// A PuppetMaster sits on the ragdoll's root. muscles[i] is a ragdoll bone (an object
// with a Rigidbody and, except for the root bone, a ConfigurableJoint to its parent
// bone); targets[i] is the matching bone of the animated target body (plain objects,
// typically posed by an Animator). The pose of both at the first physics step is
// their shared rest pose.
//
// state, read at every physics step (so a change applies from the next one):
//   kAlive   joints drive each bone to its target's rotation relative to its parent
//            (spring muscleSpring * muscleWeight) and every bone is pulled towards
//            its target's world position and rotation with pinWeight (0..1): at 1
//            the ragdoll stands where and as the target stands
//   kDead    no drive and no pins: limp physics, with only deadMuscleDamper left in
//            the joints
//   kFrozen  every bone is kinematic and holds its pose; leaving frozen makes them
//            dynamic again
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/puppet/animator.h"

namespace eng {

class Rigidbody;
class ConfigurableJoint;

class PuppetMaster : public Component {
  ENG_COMPONENT(PuppetMaster)
 public:
  static constexpr int kAlive = 0;
  static constexpr int kDead = 1;
  static constexpr int kFrozen = 2;

  int state = kAlive;
  /// 0..1: how strongly bones are pulled to the target's world poses.
  float pinWeight = 1.0f;
  /// 0..1: scales the joint drive.
  float muscleWeight = 1.0f;
  /// Joint drive at muscleWeight 1, N*m per radian and per radian per second.
  float muscleSpring = 400.0f;
  float muscleDamper = 20.0f;
  /// Damping of the joints between bones while dead, N*m per radian per second. Body
  /// drag barely slows a limb swinging about its joint (it acts on the spin about the
  /// limb's own centre), so without this a limp arm hanging off a ledge swings for
  /// many seconds.
  float deadMuscleDamper = 2.0f;
  /// Share of the position error a pin removes per step at pinWeight 1 (0..1).
  float pinStrength = 0.5f;
  /// Metres per second: the fastest a pin moves a bone.
  float maxPinSpeed = 20.0f;

  std::vector<Ref<Object>> muscles;
  std::vector<Ref<Object>> targets;

  /// The state applied at the last physics step (-1 before the first).
  int appliedState() const { return applied_; }

  void fixedUpdate() override;
  void reflect(FieldVisitor& v) override;

 private:
  void captureRest();

  int applied_ = -1;
  bool restCaptured_ = false;
  std::vector<Quat> targetRest_;  // inverse(target parent) * target, at rest
  std::vector<int> parentIndex_;  // muscle index of each joint's connected body, -1 none
};

}  // namespace eng
