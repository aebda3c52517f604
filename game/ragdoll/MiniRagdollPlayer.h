// A small copy of the character, released on boss levels (by every broken bone) and on
// multiplier levels (by the gates). The level state lists the live ones; a boss or
// multiplier level is won only once the list is empty and no bone is left to break.
//
// Lifecycle:
//   start   continuous collision on every bone, like the main ragdoll's.
//   update  the room bounds: outside a wall, the floor or the ceiling, the copy becomes
//           destroyable and takes a hit for each bound it is past, every frame; and the
//           rest: a copy whose spine has stayed put for a second is put to sleep.
//
// A hit (death) counts only once the copy is destroyable, which the first fling or a
// weapon makes it; three counted hits kill it. A dead copy shows only its skeleton and
// stays in the room, limp.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace game {

class MiniRagdollPlayer : public eng::Component {
  ENG_COMPONENT(MiniRagdollPlayer)
 public:
  /// Hits a copy takes to die.
  static constexpr int kHitsToDeath = 3;
  /// The mini ragdoll's bones; entry 0 is tested against the room's bounds, entry 5
  /// (the spine) takes the fling and is what guns aim at.
  std::vector<eng::Ref<eng::Object>> bons;
  /// Hits count only while true.
  bool isDestroyable = false;
  /// Hits left before death.
  int hitToDeath = kHitsToDeath;
  bool isAlive = true;
  /// Where the spine was at the last fling.
  eng::Vec3 forceTimePos{0.0f};

  /// Flings the mini player with the main ragdoll's impulse and checks 0.5 s later
  /// that it moved ("stuckInPlateform").
  void ApplyForceToMiniPlayer(eng::Vec3 dirForce);
  /// One hit when the spine moved at most 0.2 units since the fling.
  void stuckInPlateform();
  /// One hit, when destroyable; the third kills: only the skeleton stays visible and
  /// the copy leaves the level state's list.
  void death();
  /// A weapon's hit: the mini player becomes destroyable, its spine is kicked straight
  /// up by `upImpulse` and it takes the hit.
  void struckByWeapon(float upImpulse);
  /// Copies the local position and rotation of each joint's object onto bons[i].
  void SetBons(const std::vector<eng::Ref<eng::Object>>& _bons);
  /// The spine's world position (the copy's root when it has no spine).
  eng::Vec3 aimPoint() const;

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override { eng::field(v, "bons", bons); }
  const eng::MethodTable* methods() const override;

 private:
  /// Hides every renderer but the skeleton's, and shows the skeleton's.
  void showSkeleton();
  /// Puts the copy to sleep once it has lain still for kRestSeconds.
  void settle();

  /// Seconds the spine has stayed near restAt_.
  float stillFor_ = 0.0f;
  eng::Vec3 restAt_{0.0f};
};

}  // namespace game
