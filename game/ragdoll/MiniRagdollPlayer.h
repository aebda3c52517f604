// A small copy of the character released during boss and multiplier levels.
//
// Only what the fling needs is here so far: the impulse and the stuck test after it.
// Hits (death) and the room-bounds test are not built yet.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace game {

class MiniRagdollPlayer : public eng::Component {
  ENG_COMPONENT(MiniRagdollPlayer)
 public:
  /// The mini ragdoll's bones in bone-table order; entry 5 (the spine) takes the fling.
  std::vector<eng::Ref<eng::Object>> bons;
  /// Hits count only while true.
  bool isDestroyable = false;
  /// Where the spine was at the last fling.
  eng::Vec3 forceTimePos{0.0f};

  /// Flings the mini player with the main ragdoll's impulse and checks 0.5 s later
  /// that it moved ("stuckInPlateform").
  void ApplyForceToMiniPlayer(eng::Vec3 dirForce);
  /// One hit when the spine moved at most 0.2 units since the fling.
  void stuckInPlateform();
  /// One hit (not built yet: does nothing).
  void death() {}
  /// A weapon's hit: the mini player becomes destroyable, its spine is kicked straight
  /// up by `upImpulse` and it takes the hit.
  void struckByWeapon(float upImpulse);

  void reflect(eng::FieldVisitor& v) override { eng::field(v, "bons", bons); }
  const eng::MethodTable* methods() const override;
};

}  // namespace game
