// A grenade, nuke or molotov: it waits until it lands, then, after its kind's fuse,
// explodes. The blast pushes every loose body in a wide column above it, hits the mini
// players there, plays its effects, breaks bones of a ragdoll close enough, knocks the
// ragdoll up and away, flashes it red, shakes the camera and is gone a second later.
//
// Lifecycle:
//   start    resolves detectCollisionLayer.
//   update   the landing test, while not armed and the run has started; landing arms
//            the bomb once and starts the explosion routine for kinds 4, 5 and 6.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/physics/physics.h"
#include "engine/time/routine.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/roles.h"

namespace game {

class bomb : public eng::Component {
  ENG_COMPONENT(bomb)
 public:
  static constexpr int kGrenade = 4;
  static constexpr int kNuke = 5;
  static constexpr int kMolotov = 6;

  /// Strength of the explosion push (a plain force, fading to zero at the radius).
  float explosionForce = 500.0f;
  float explossionRadius = 10.0f;
  /// The kind: 4 grenade, 5 nuke, 6 molotov; any other value never explodes.
  int bombIndex = 0;
  /// Bones broken when the ragdoll's spine is within the kind's range.
  int boneBreakCount = 1;
  /// Distance from the blast to the spine below which this bomb breaks bones; zero or
  /// less keeps its kind's range. With boneBreakCount, what sets a thrown weapon's worth
  /// against its price (the content sets both per weapon).
  float breakDistance = 0.0f;
  /// Seconds after this bomb's blast broke bones in which blasts of a thrown weapon
  /// break nothing (zero: every blast in range breaks): a weapon thrown at the spine
  /// three times a second lands in range nearly every time.
  float breakCooldown = 0.0f;
  /// Names of the layers that count as ground for the landing (content writes names,
  /// not a bit mask; an unknown name is logged and skipped).
  std::vector<std::string> detectCollisionLayer;
  /// Landed (armed); never lands twice.
  bool isExploadBomb = false;
  /// The level's controlled character (the scene's gameManager plays it), found on the
  /// first frame.
  RoleSlot<ControlledCharacter> gmManager;
  /// The same level's reactions to a hit.
  RoleSlot<HitReactions> reactions;

  /// Seconds between landing and the blast for a kind; negative for a kind that never
  /// explodes.
  static float fuseFor(int kind);
  /// Distance from the blast to the spine below which the kind breaks bones.
  static float breakRangeFor(int kind);
  /// This bomb's break distance: its own, else its kind's.
  float breakRange() const;

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Routine explode(float fuse);
  void pushColumn(eng::Vec3 centre);

  eng::LayerMask groundMask_ = 0;
};

}  // namespace game
