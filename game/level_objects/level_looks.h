// What the special-level objects, the platforms and the enemies ask of the level's looks,
// beyond the ragdoll's roles: the templates the level's content sets (the platform
// diamond, the enemy figures), the outline material the hanger pulses and the burst of
// an enemy's blow. A role (game/services/roles.h): the game scene's gameManager plays it
// while it holds those looks. Objects in a room where nobody plays it (a test room) do
// what needs no looks and skip the rest. Winning a bonus level is the run's control's
// (game/services/run_control.h).
#pragma once

#include <memory>

#include "engine/core/math.h"

namespace eng {
class Material;
class Template;
}  // namespace eng

namespace game {

class LevelLooks {
 public:
  virtual ~LevelLooks() = default;

  /// The diamond a platform puts above itself, or null.
  virtual std::shared_ptr<eng::Template> diamondTemplate() const = 0;
  /// The enemy figure of index `enemyIndex`, or null when there is none.
  virtual std::shared_ptr<eng::Template> enemyTemplate(int enemyIndex) const = 0;
  /// The shared material whose "_Outline" the bonus-hit hanger pulses, or null.
  virtual std::shared_ptr<eng::Material> outlineMaterial() const = 0;
  /// The body-slam burst at `pos`.
  virtual void PlayBodySlam(eng::Vec3 pos, eng::Vec3 scale, eng::Quat rot) = 0;
};

}  // namespace game
