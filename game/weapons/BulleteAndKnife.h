// A flying projectile: a gun's bullet or a thrown knife. On contact it kills a hit mini
// player, or breaks the touched bone when the shared cooldown (LevelState::
// fallPlayerTime) has run out, and then disappears; a knife sticks into what it hits.
// It lives at most 4 s.
//
// The cooldown a break starts is the projectile's own: every live projectile runs it
// down, so a gun that keeps more bullets in the air gets through it sooner, and each
// kind of ammunition says how long it lasts to make its weapon worth its price.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/roles.h"

namespace game {

class BulleteAndKnife : public eng::Component {
  ENG_COMPONENT(BulleteAndKnife)
 public:
  /// Impulse per unit of the direction given to Fire.
  float speed = 10.0f;
  /// A knife: turns toward the nearest bone in flight and sticks where it hits.
  bool isKnife = false;
  /// Seconds of the shared bone-hit cooldown this projectile's break starts.
  float boneHitCooldown = 5.0f;
  /// The level's controlled character (first frame).
  RoleSlot<ControlledCharacter> gm;
  /// The same level's reactions to a hit.
  RoleSlot<HitReactions> reactions;

  /// An impulse of direction x speed.
  void Fire(eng::Vec3 direction);

  void start() override;
  /// Lowers the shared cooldown; a knife turns toward the nearest bone.
  void update() override;
  void onCollisionEnter(const eng::Collision& c) override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  /// The weapon that fired or threw it, as the bone tally names it (first frame).
  std::string firedBy_;
};

}  // namespace game
