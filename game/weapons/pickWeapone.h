// A melee weapon. It waits beside the ragdoll as the level's current weapon; the next
// touch grabs it by its grip and the bone dragger swings it with the finger. A bone it
// strikes while being dragged breaks, at most one per boneHitCooldown; a hit mini player
// dies, at most one per 0.2 s.
// When that touch ends its grip goes and it falls: it cannot be grabbed again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/roles.h"

namespace game {

class BoneDragger;

class pickWeapone : public eng::Component {
  ENG_COMPONENT(pickWeapone)
 public:
  /// The grip: where the weapon hangs on the bone dragger; removed at the release.
  eng::Ref<eng::Object> pickPoint;
  /// Hold the weapon by pickPoint's rigid body instead of its own.
  bool isPickFromPoint = false;
  /// Seconds after a break in which the weapon's hits knock the body but break nothing:
  /// what sets the weapon's worth against its price (the content sets it per weapon).
  float boneHitCooldown = 0.0f;
  /// The level's controlled character (first frame).
  RoleSlot<ControlledCharacter> gmManager;
  /// The same level's reactions to a hit.
  RoleSlot<HitReactions> reactions;
  /// Grabbed once; never false again.
  bool isPickWeapon = false;
  /// Ready to hit a mini player (false for 0.2 s after each such hit).
  bool isMiniPlayerDead = true;

  void PickWeapon();
  /// Re-arms the mini-player hit; scheduled by name.
  void enableMiniplayerDeath() { isMiniPlayerDead = true; }

  void start() override;
  void update() override;
  /// While held: the weapon's own body keeps to the dragger's speed bound.
  void fixedUpdate() override;
  void onCollisionEnter(const eng::Collision& c) override;
  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;

 private:
  eng::Routine trailBackOn(eng::Ref<eng::Object> child);
  /// The body's own turn limit, put back when the weapon is let go.
  float spinLimit_ = 50.0f;
  /// World time from which the next bone hit breaks.
  double nextBreakAt_ = 0.0;
  /// The scene's bone dragger (first frame).
  eng::Ref<BoneDragger> dragger_;
};

}  // namespace game
