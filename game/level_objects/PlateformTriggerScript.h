// An anti-stuck volume inside a wall or platform piece. A ragdoll (the main one or a mini
// player) that a hard fling drove into the piece is inside this trigger: the piece's
// collider goes off and the body is thrown out along forceDirection (the main ragdoll's
// spine at 10x, a mini player's hips at 2x); the collider comes back when the body has
// left the volume. A body no push moves (a frozen ragdoll, kinematic) is left alone.
//
// Lifecycle:
//   start           takes its parent's collider as `col`; inside "wall-back" or
//                   "wall-Front" it removes itself (nothing gets stuck in those).
//   onTriggerStay   during a run: the push above.
//   onTriggerExit   `col` on again.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

namespace game {

class PlateformTriggerScript : public eng::Component {
  ENG_COMPONENT(PlateformTriggerScript)
 public:
  /// The speeds a stuck body leaves at, as multiples of forceDirection (m/s).
  static constexpr float kMiniPlayerPush = 2.0f;
  static constexpr float kPlayerPush = 10.0f;

  /// The piece's collider, off while something is stuck in it (first frame: the parent's).
  eng::Ref<eng::Collider> col;
  /// The way out of the piece, world space.
  eng::Vec3 forceDirection{0.0f, 1.0f, 0.0f};

  /// The log line of a push: "<parent>------Stuck:<stuck root>F:<forceDirection>".
  static std::string stuckLine(const std::string& piece, const std::string& stuck, eng::Vec3 dir);

  void start() override;
  void onTriggerStay(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
