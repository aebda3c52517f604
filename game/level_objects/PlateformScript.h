// A platform of the room (or its floor): from level 2 it may put a diamond above itself, it
// stands a ragdoll back up that has lain on it a while, and it is a spot an enemy can be
// placed on (SpawnEnemy).
//
// The spot "on" a platform is the top face of its box: our platform blocks are centred
// boxes, so the diamond, the enemy and the standing ragdoll are placed from the top.
//
// Lifecycle:
//   start             the diamond (not on level 1, only with spawnDiamond).
//   onCollisionStay   counts every touching collider each physics step; a collider of
//                     the ragdoll ("Player") seen once the count is past 100 restarts the
//                     count and, when the ragdoll lies limp, stands it up at the top face.
//                     Nothing while an enemy stands here.
//   onCollisionExit   restarts the count.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace eng {
struct Collision;
}

namespace game {

class PlateformScript : public eng::Component {
  ENG_COMPONENT(PlateformScript)
 public:
  /// Contact events counted before the next one from the ragdoll stands it up.
  static constexpr int kStandAfter = 100;
  /// Heights above the top face: the diamond, the enemy's feet, the ragdoll's stand.
  static constexpr float kDiamondHeight = 0.2f;
  static constexpr float kDiamondDepth = -0.1f;
  static constexpr float kEnemyHeight = 0.15f;
  static constexpr float kStandHeight = 0.05f;
  static constexpr const char* kEnemyParent = "EnemyCharacterParent";

  bool spawnDiamond = true;
  bool isSpawnEnemyChar = true;
  /// An enemy stands here: the platform stands nothing up.
  bool hasPlateformEnemyChar = false;
  /// Contact events counted towards standing the ragdoll up.
  int count = 0;

  /// World position of the middle of the top face (the position itself without a box).
  eng::Vec3 top() const;
  /// Places a copy of the level's enemy figure `enemyIndex` on this platform, under a new
  /// "EnemyCharacterParent" at the top face + 0.15 up. Returns the copy, or null when the
  /// level has no such figure (then nothing changes).
  eng::Object* SpawnEnemy(int enemyIndex);

  void start() override;
  void onCollisionStay(const eng::Collision& collision) override;
  void onCollisionExit(const eng::Collision& collision) override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
