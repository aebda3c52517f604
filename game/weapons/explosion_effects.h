// The explosion effects of the level: the blasts, the molotov burst and the floor fire.
// The looks are the game scene's (set on its gameManager, which holds one of these and
// hands it the world when it wakes); the explosives find it as a role of the level
// (game/services/roles.h). A bomb with no effects still pushes, breaks and knocks back.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
class Template;
class World;
}  // namespace eng

namespace game {

class ExplosionEffects {
 public:
  /// Blasts copied for each use.
  std::shared_ptr<eng::Template> granedExplossionFire;
  std::shared_ptr<eng::Template> nukeExplossion;
  /// Fire burning on the floor, copied for each use.
  std::shared_ptr<eng::Template> molotovFire;
  /// The molotov burst: one in the scene, moved and played again for each molotov.
  eng::Ref<eng::Object> molotovExplossion;
  /// An authored grenade effect for content (GrenadeExplossion).
  std::shared_ptr<eng::Template> grenadeTemplate;

  /// The world the copies go into.
  void setWorld(eng::World& world) { world_ = &world; }

  // Each at a world position.
  /// A copy of the grenade's blast, gone after 2 s.
  void GranedExplossionFire(eng::Vec3 pos);
  /// A copy of the nuke's blast, gone after 2 s.
  void NukeExplossionFire(eng::Vec3 pos);
  /// A copy of the floor fire on the room's floor below `pos`, gone after 2 s.
  void PlayMolotovFire(eng::Vec3 pos);
  /// Moves the scene's one molotov burst to `pos` and plays it from the start.
  void MolotovExplossion(eng::Vec3 pos);
  /// A copy of the authored grenade effect, gone after 1 s (for content; no code calls
  /// it).
  void GrenadeExplossion(eng::Vec3 pos);

 private:
  eng::World* world_ = nullptr;
};

}  // namespace game
