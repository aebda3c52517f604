// The level-end reward meter, on the level-complete panel's "RewardMeter" child: an
// arrow swings across seven multiplier zones and the reward shown follows it. The player
// takes the base coins, declines, or watches a rewarded ad to multiply the coins by the
// zone under the arrow; then the coins fly to the counter and the next level loads two
// seconds later.
//
// Needs a GemMagnetEffect on the same object (the coins fly through it) and children
// named "PowerMeter", "Pivot", "MultiplierButton", "noThanksButton" and "NextButton".
//
// Lifecycle: start finds the gameManager and starts the swing (or, with the meter
// switched off by the tunables, shows only "NextButton"); update turns the arrow and
// writes the labels until a reward is taken.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class gameManager;

class rewardMeter : public eng::Component {
  ENG_COMPONENT(rewardMeter)
 public:
  /// The swinging needle; its local rotation about z is set to `angle` each frame.
  eng::Ref<eng::Object> arrow;
  /// A reward has been taken: the per-frame updates stop.
  bool getReward = false;
  /// Half the swing, degrees: the arrow sweeps from -maxAngle to +maxAngle.
  float maxAngle = 115.0f;
  /// The arrow's current angle, degrees (the swing tween writes it).
  float angle = 0.0f;
  /// The multiplied coin amount; its first child holds a second label that mirrors it.
  eng::Ref<eng::Text> rewardText;
  /// The base amount, "+" and the number.
  eng::Ref<eng::Text> baseCoins;
  eng::Ref<gameManager> gm;
  /// Made non-interactable once a choice is made.
  eng::Ref<eng::Button> next;
  /// The rewarded-ad button; non-interactable once a choice is made.
  eng::Ref<eng::Button> multiplier;
  /// The zone labels, index 0 at the +maxAngle end to index 6 at the -maxAngle end.
  std::vector<eng::Ref<eng::Text>> multiplierText;

  /// The zone under `angleDegrees`: its label index and multiplier (index -1 and
  /// multiplier 1 when the angle is not a number).
  struct Zone {
    int label;
    int multiplier;
  };
  static Zone zoneAt(float angleDegrees);

  /// Starts the swing: -maxAngle to +maxAngle in 1 s and back, forever (id "meter").
  void InitMeter();
  /// The multiplier under the arrow, with its zone label highlighted; `stopMeter` first
  /// kills the swing so the arrow stays where it is.
  int getRewardMultiplier(bool stopMeter);
  /// Takes the reward: the swung multiplier times the base coins when
  /// `isMultiplierReward` (a rewarded ad's grant), otherwise the base coins.
  void GetReward(bool isMultiplierReward);
  /// Takes the base coins without an ad.
  void GetSimpleReward();
  /// Declines: no coins; the next level loads all the same.
  void NoThanksButton();
  /// Waits 2 s, then the scene's gameManager loads the next level.
  void nextClick();

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;

 private:
  int baseCoinsNow();
  void hideMeter();
  void takeReward(int multiplierValue);
  void freezeButtons();
  eng::Routine nextClickRoutine();
};

}  // namespace game
