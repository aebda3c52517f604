// The level-end reward meter, on the level-complete panel's "RewardMeter" child: an
// arrow swings across seven multiplier zones and the reward shown follows it. The player
// takes the base coins, declines, or watches a rewarded ad to multiply the coins by the
// zone under the arrow; then the coins fly to the counter and the next level loads two
// seconds later.
//
// One choice per level end: the first one taken spends every button of the meter, and a
// later call of any choice does nothing. The ad's multiplier is the one the button showed
// when it was tapped: the request stops the arrow there (freezeArrow), however long the
// ad takes. The coins and the win are saved together when the choice is made
// (Economy::creditLevelReward); the flight only shows them.
//
// Needs a GemMagnetEffect on the same object (the coins fly through it) and children
// named "PowerMeter", "Pivot", "MultiplierButton", "noThanksButton" and "NextButton".
//
// Lifecycle: onEnable writes the labels, so the meter's first drawn frame shows what a
// tap then pays; start starts the swing (or, with the meter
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
  /// Takes the reward: the multiplier under the arrow (where the ad request stopped it)
  /// times the base coins when `isMultiplierReward` (a rewarded ad's grant), otherwise
  /// the base coins. Nothing once a choice has been made.
  void GetReward(bool isMultiplierReward);
  /// Takes the base coins without an ad. Nothing once a choice has been made.
  void GetSimpleReward();
  /// Declines: no coins; the next level loads all the same. Nothing once a choice has
  /// been made.
  void NoThanksButton();
  /// Waits 2 s, then the run's control loads the next level.
  void nextClick();
  /// The multiplied reward is being asked for: the arrow stops where the button last
  /// showed it, so the grant pays what the player saw. False once a choice has been made
  /// (nothing is to be asked for then).
  bool freezeArrow();
  /// A choice has been made: the buttons are spent.
  bool choiceMade() const { return choiceMade_; }

  /// Registers the moneyMultiplier reward with the ad service.
  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;

 private:
  int baseCoinsNow();
  bool meterUsed();
  void hideMeter();
  // Turns the arrow and writes the labels for `angle`.
  void showAngle();
  // Spends the choice: every button of the meter, then the wait for the next level.
  bool takeChoice();
  void takeReward(int multiplierValue);
  void spendButtons();
  eng::Routine nextClickRoutine();

  bool choiceMade_ = false;
  bool frozen_ = false;
  // The angle the labels were last written for: what the player sees.
  float shownAngle_ = 0.0f;
};

}  // namespace game
