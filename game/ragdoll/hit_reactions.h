// What the level shows when its character is hit, and the camera of the last bone's
// shot: roles the level plays for its ragdolls, obstacles and weapons
// (game/services/roles.h). The game scene's gameManager reacts to hits (its blood and
// slam effects, bone icons and coin flight are the scene's); the camera rig (camFollow)
// does the shot. Without them a hit breaks bones and shows nothing.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace game {

class HitReactions {
 public:
  virtual ~HitReactions() = default;

  /// Blood where a hit landed (when the player's setting allows it), and a body slam
  /// after a weapon hit.
  virtual void PlayCartoonyAndBodySlam(eng::Vec3 pos, eng::Quat rot, eng::Color bloodColor) = 0;
  /// Turns the broken bone's icon in the bone counter red.
  virtual void markBoneIcon(const std::string& boneName) = 0;
  /// Shakes the main camera during a run.
  virtual void ShakeCamera(float seconds) = 0;
  /// The level has a coin flight that shows diamonds on a bonus-hit level.
  virtual bool showsDiamonds() const = 0;
  /// That flight's diamonds, `count` of them from `from`.
  virtual void showDiamonds(eng::Vec3 from, int count) = 0;
};

/// The camera rig during the last bone's shot.
class BreakShotCamera {
 public:
  virtual ~BreakShotCamera() = default;

  /// Follows the body in x while `on`.
  virtual void followInX(bool on) = 0;
  /// Zooms in at the shot and back out.
  virtual void zoomInCamera() = 0;
};

}  // namespace game
