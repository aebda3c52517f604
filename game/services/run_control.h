// The run's control, which stays with the level flow (the game scene's gameManager plays
// the role, game/services/roles.h): what a panel of another folder may ask of it.
#pragma once

namespace game {

class RunControl {
 public:
  virtual ~RunControl() = default;

  /// Starts the run; does nothing once it has started or a bone is broken.
  virtual void startGame() = 0;
};

}  // namespace game
