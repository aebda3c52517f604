// Anything in a level that hurts the ragdoll: spikes, saws, crushers, fences, fire bars.
//
// Lifecycle:
//   onCollisionEnter  during a run (the level state's): shakes the camera, hits a mini
//                     player, knocks a standing character out with a pull towards the
//                     obstacle and hands an unbroken joint to Player::CollideBone with
//                     breakBy; then disarms (switches obstacleCollider off) for
//                     kRearmSeconds. The character hit is the level's controlled one
//                     (ControlledCharacter::getPlayer), or without a host the ragdoll touched.
//                     A body still lying on it when it re-arms is no new impact and is
//                     ignored whole; a loose piece does not shake the camera.
//   onCollisionExit   remembers when a body left, to tell lying from landing.
//   EnableColliderAgain (scheduled by name) arms it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "game/ragdoll/BoneTally.h"

namespace game {

class Obstacle : public eng::Component, public Hazard {
  ENG_COMPONENT(Obstacle)
 public:
  /// Seconds an obstacle stays disarmed after a contact.
  static constexpr float kRearmSeconds = 0.3f;
  /// The pull on the spine of a character knocked out: (obstacle - joint) * this, N*s.
  static constexpr float kKnockImpulse = 200.0f;
  /// Seconds of camera shake per contact.
  static constexpr float kShakeSeconds = 0.5f;
  /// A contact slower than kImpactSpeed (m/s) is a body lying there, no impact, when it
  /// comes in the first physics step after the re-arm (switching the collider off ended
  /// every contact, so all that came to rest meanwhile touches afresh) or from a collider
  /// that touched the obstacle less than kLyingSeconds ago (rocking on it).
  static constexpr double kLyingSeconds = 0.5;
  static constexpr float kImpactSpeed = 1.0f;
  /// Name of the loose pieces of broken bones.
  static constexpr const char* kLoosePiece = "BreakedBone";

  /// Switched off after each contact; may be empty (the obstacle then never disarms).
  eng::Ref<eng::Collider> obstacleCollider;
  /// Break kind handed to CollideBone: "electric" and "fire" add their effects.
  std::string breakBy;
  bool isDisableCollider = true;
  /// What the bone tally puts its breaks down to ("Saw", "Spikes"); empty: its break
  /// kind's name ("Fire", "Electric"), else its object's.
  std::string hazard;

  std::string hazardName() const override;

  /// Arms the obstacle again (scheduled "EnableColliderAgain").
  void EnableColliderAgain();

  void onCollisionEnter(const eng::Collision& collision) override;
  void onCollisionExit(const eng::Collision& collision) override;
  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;

 private:
  /// A collider touching the obstacle, or that left it at `leftAt` (game seconds;
  /// negative while it touches).
  struct Touch {
    eng::Ref<eng::Collider> collider;
    double leftAt = -1.0;
  };
  std::vector<Touch> touching_;
  /// The physics step whose new contacts are the ones the re-arm itself made.
  int64_t rearmStep_ = -1;

  Touch* touchOf(const eng::Collider* c);
  /// Records the contact; true when it is no impact but a body still lying there.
  bool stillLying(const eng::Collision& collision);
};

}  // namespace game
