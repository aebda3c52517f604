// Anything in a level that hurts the ragdoll: spikes, saws, crushers, fences, fire bars.
//
// Lifecycle:
//   onCollisionEnter  during a run (the level state's): shakes the camera, hits a mini
//                     player, knocks a standing character out with a pull towards the
//                     obstacle and hands an unbroken joint to Player::CollideBone with
//                     breakBy; then disarms (switches obstacleCollider off) for
//                     kRearmSeconds. The character hit is the level's controlled one
//                     (RagdollHost::getPlayer), or without a host the ragdoll touched.
//   EnableColliderAgain (scheduled by name) arms it again.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

namespace game {

class Obstacle : public eng::Component {
  ENG_COMPONENT(Obstacle)
 public:
  /// Seconds an obstacle stays disarmed after a contact.
  static constexpr float kRearmSeconds = 0.3f;
  /// The pull on the spine of a character knocked out: (obstacle - joint) * this, N*s.
  static constexpr float kKnockImpulse = 200.0f;
  /// Seconds of camera shake per contact.
  static constexpr float kShakeSeconds = 0.5f;

  /// Switched off after each contact; may be empty (the obstacle then never disarms).
  eng::Ref<eng::Collider> obstacleCollider;
  /// Break kind handed to CollideBone: "electric" and "fire" add their effects.
  std::string breakBy;
  bool isDisableCollider = true;

  /// Arms the obstacle again (scheduled "EnableColliderAgain").
  void EnableColliderAgain();

  void onCollisionEnter(const eng::Collision& collision) override;
  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;
};

}  // namespace game
