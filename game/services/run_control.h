// The run's control, which stays with the level flow (the game scene's gameManager plays
// the role, game/services/roles.h): what a panel of another folder may ask of it.
#pragma once

namespace eng {
class Object;
}

namespace game {

class RunControl {
 public:
  virtual ~RunControl() = default;

  /// Starts the run; does nothing once it has started or a bone is broken.
  virtual void startGame() = 0;
  /// Ends the level as won, `waitFor` scaled seconds before the panel shows.
  virtual void levelComplete(float waitFor) = 0;
  /// Closes the level-end screen and loads the next level (or the same one again).
  virtual void nextRestartGame() = 0;
  /// The level the run just completed, 0 before one is.
  virtual int completedRunLevel() const = 0;
  /// The coins the reward meter multiplies: the level's worth at the time asked.
  virtual int multiplierCoins() const = 0;
  /// Stops the camera following the character (the level-end screen holds it still).
  virtual void holdCamera() = 0;
  /// The room the level laid out, or null.
  virtual eng::Object* levelRoom() const = 0;
};

}  // namespace game
