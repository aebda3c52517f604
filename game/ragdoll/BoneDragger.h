// The scene's one bone dragger: a small kinematic body with a joint that follows the
// finger in the spine's play plane. Whatever body is connected to the joint is pulled
// along: a grabbed body part (pickBone) or a melee weapon. Lifting the finger lets go
// and lets the ragdoll stand again (it stays limp on a bonus-hit level).
//
// Others tell a drag is on by jointObject's connected body being set.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/physics/joint.h"

namespace eng {
class Rigidbody;
}

namespace game {

class BoneDragger : public eng::Component {
  ENG_COMPONENT(BoneDragger)
 public:
  /// The dragger's joint, on a child with a kinematic body that is active only while it
  /// holds something; its connected body is the dragged body (none when idle).
  eng::Ref<eng::ConfigurableJoint> jointObject;
  /// Scale of the release impulse along the depth axis.
  float force = 40.0f;
  /// The dragger's screen position (pixels, depth) at the last touch-down.
  eng::Vec3 screenPoint{0.0f};
  /// The finger's screen position with the depth of screenPoint.
  eng::Vec3 curScreenPoint{0.0f};

  /// Moves the dragger to `pos` and connects the joint to `rgd`.
  void setConnectedRigidbody(eng::Rigidbody* rgd, eng::Vec3 pos);
  /// A body is connected.
  bool isDragging() const;
  /// Lets go (the joint is off while idle).
  void release();

  /// Forced idle while no run is on; follows the finger while it is held; lets go when
  /// it lifts.
  void update() override;
  void reflect(eng::FieldVisitor& v) override;
};

/// A touchable body part: a touch on its collider hangs the ragdoll limp from the
/// finger; a hit on an obstacle takes its bone away (one off the bone count).
class pickBone : public eng::Component {
  ENG_COMPONENT(pickBone)
 public:
  /// Where the grab is anchored.
  eng::Ref<eng::Object> pickPoint;
  /// Take pickPoint's rigid body instead of this object's.
  bool isPickFromPoint = false;

  /// A touch that begins on this object's collider grabs it.
  void update() override;
  void onCollisionEnter(const eng::Collision& c) override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
