// What the special-level objects, the platforms and the enemies ask of the level they sit
// in, beyond the level state and the ragdoll host: the win sequence a bonus level's last
// gem starts, the templates the level's content sets (the platform diamond, the enemy
// figures), the outline material the hanger pulses and the burst of an enemy's blow.
// The game scene's gameManager is the host; it registers itself when it wakes and is
// gone with its scene. Objects in a room without a host (a test room) do what needs no
// host and skip the rest.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Component;
class Material;
class Template;
class World;
}  // namespace eng

namespace game {

class LevelObjectHost {
 public:
  virtual ~LevelObjectHost() = default;

  /// Ends the level as won, `waitFor` scaled seconds before the panel shows.
  virtual void levelComplete(float waitFor) = 0;
  /// The diamond a platform puts above itself, or null.
  virtual std::shared_ptr<eng::Template> diamondTemplate() const = 0;
  /// The enemy figure of index `enemyIndex`, or null when there is none.
  virtual std::shared_ptr<eng::Template> enemyTemplate(int enemyIndex) const = 0;
  /// The shared material whose "_Outline" the bonus-hit hanger pulses, or null.
  virtual std::shared_ptr<eng::Material> outlineMaterial() const = 0;
  /// The body-slam burst at `pos`.
  virtual void PlayBodySlam(eng::Vec3 pos, eng::Vec3 scale, eng::Quat rot) = 0;
};

/// The world's slot for the current host (installed with the game's services).
class LevelObjectHostSlot {
 public:
  /// `owner` is the component that implements `host`; the slot empties when it goes.
  void set(eng::Component& owner, LevelObjectHost& host);
  LevelObjectHost* get() const { return owner_ ? host_ : nullptr; }

 private:
  eng::Ref<eng::Component> owner_;
  LevelObjectHost* host_ = nullptr;
};

/// The host of `world`'s level, or null when there is none.
LevelObjectHost* levelObjectHost(const eng::World& world);

}  // namespace game
