// The scene's one bone dragger: a small kinematic body with a joint that follows the
// finger in the spine's play plane, inside the room. Whatever body is connected to the
// joint is pulled along: a grabbed body part (pickBone) or a melee weapon; while it holds
// one the dragger (and the held body) moves no faster than a bounded speed. Lifting the
// finger lets go and lets the ragdoll stand again (it stays limp on a bonus-hit level).
//
// Others tell a drag is on by jointObject's connected body being set.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/physics/joint.h"

namespace eng {
class Rigidbody;
}

namespace game {

class BoneDragger : public eng::Component {
  ENG_COMPONENT(BoneDragger)
 public:
  /// What is held follows the finger no faster than this, world units a second: a swing
  /// stays a swing, and nothing is carried through a wall between two physics steps.
  static constexpr float kMaxFollowSpeed = 25.0f;
  /// The dragger's joint, on a child with a kinematic body that is active only while it
  /// holds something; its connected body is the dragged body (none when idle).
  eng::Ref<eng::ConfigurableJoint> jointObject;
  /// Scale of the release impulse along the depth axis.
  float force = 40.0f;
  /// The dragger's screen position (pixels, depth) at the last touch-down.
  eng::Vec3 screenPoint{0.0f};
  /// The finger's screen position with the depth of screenPoint.
  eng::Vec3 curScreenPoint{0.0f};

  /// Moves the dragger to `pos` and connects the joint to `rgd`. `carried` is the body
  /// the drag is for, when `rgd` is only its handle (a weapon's grip): the dragger never
  /// runs far ahead of the point of it that was at `pos`. Default: `rgd` itself.
  void setConnectedRigidbody(eng::Rigidbody* rgd, eng::Vec3 pos, eng::Rigidbody* carried = nullptr);
  /// A body is connected.
  bool isDragging() const;
  /// Lets go (the joint is off while idle).
  void release();
  /// Lets go as the finger's lift does: the ragdoll may stand again (it stays limp on
  /// a bonus-hit level). Nothing when nothing is held.
  void letGo();

  /// Forced idle while no run is on; follows the finger while it is held; lets go when
  /// it lifts.
  void update() override;
  /// Holding something: moves toward the finger at the bounded speed, and caps the held
  /// body's speed.
  void fixedUpdate() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  /// Where the finger is, inside the room, as the last update saw it.
  eng::Vec3 target_{0.0f};
  /// The dragger's speed toward it, units a second.
  float speed_ = 0.0f;
  /// What the drag carries, and the held point in its own frame.
  eng::Ref<eng::Rigidbody> carried_;
  eng::Vec3 carriedAnchor_{0.0f};
};

/// A touchable body part: a touch on its collider hangs the ragdoll limp from the
/// finger, when the touch is play's and no waiting weapon takes it (the interface gate);
/// a hit on an obstacle takes its bone away (one off the bone count).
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
