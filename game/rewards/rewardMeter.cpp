/*
 * Runs the level-end meter from swing to payout. A looping tween writes `angle`; update passes it
 * to showAngle, which draws the labels and keeps the drawn value in shownAngle_, and the ad payout
 * is worked out from that kept value. GetReward, GetSimpleReward and NoThanksButton all go through
 * takeChoice, which lets only the first of them on to credit the level and start the delayed load.
 */
#include "game/rewards/rewardMeter.h"

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/rewards/GemMagnetEffect.h"
#include "game/services/ad_services.h"
#include "game/services/economy.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"
#include "game/services/run_control.h"
#include "game/services/tunables.h"

namespace game {

namespace {

// InitMeter tags the swing with this id, and freezeArrow and getRewardMultiplier stop it by the
// same one.
constexpr const char* kMeterId = "meter";
constexpr float kSwingSeconds = 1.0f;
constexpr float kHighlightScale = 1.4f;
constexpr float kNextLevelDelay = 2.0f;
const eng::Color kWhite{1.0f};
const eng::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
// "NextButton" is left out, because start shows it right after hiding these.
constexpr const char* kMeterParts[] = {"PowerMeter", "Pivot", "MultiplierButton", "noThanksButton"};

void setChildActive(eng::Object& parent, const char* name, bool active) {
  if (eng::Object* child = parent.find(name)) child->setActive(active);
}

}  // namespace

// Bounds are tested from the top down and include their lower edge: 18 gives 3x, 17.9 falls
// through to 4x, and -7 is still 5x. NaN is caught first because it fails every comparison and
// would otherwise end up in the last zone as 2x.
rewardMeter::Zone rewardMeter::zoneAt(float a) {
  if (std::isnan(a)) return {-1, 1};
  if (a >= 31.0f) return {0, 2};
  if (a >= 18.0f) return {1, 3};
  if (a >= 6.0f) return {2, 4};
  if (a >= -7.0f) return {3, 5};
  if (a >= -20.0f) return {4, 4};
  if (a >= -31.0f) return {5, 3};
  return {6, 2};
}

bool rewardMeter::meterUsed() {
  const Tunables& t = tunables(world());
  // The level that was just won: the level number has moved on by now.
  const RunControl* run = role<RunControl>(world());
  int level = run && run->completedRunLevel() > 0 ? run->completedRunLevel() : 0;
  // With neither source the level stays 0, so the meter is used only if its start level is 0 or
  // lower.
  if (level == 0)
    if (const LevelState* state = levelState(world())) level = state->level;
  return t.coin_multipler_screen_enabled && level >= t.coin_multipler_screen_start;
}

void rewardMeter::awake() {
  if (AdServices* services = AdServices::of(world()))
    services->handle(reward::kMoneyMultiplier, *this, [this](int, eng::Vec3) {
      GetReward(true);
      return true;
    });
}

// A frozen arrow keeps its angle when the panel is enabled again; resetting it would change what
// the ad pays.
void rewardMeter::onEnable() {
  // The first frame drawn shows the swing's start, and what a tap then pays.
  if (!getReward && !frozen_ && meterUsed()) angle = -maxAngle;
  if (!getReward) showAngle();
}

void rewardMeter::start() {
  if (meterUsed()) {
    // A freeze or a choice may come before start; a swing begun then would move the arrow off its
    // held angle.
    if (!frozen_ && !choiceMade_) InitMeter();
    return;
  }
  hideMeter();
  setChildActive(object(), "NextButton", true);
}

void rewardMeter::update() {
  if (getReward) return;
  showAngle();
}

void rewardMeter::showAngle() {
  // Kept together with the labels drawn below, since the tween can move `angle` again before the
  // next update.
  shownAngle_ = angle;
  if (arrow) arrow->transform().setLocalEulerAngles(eng::Vec3(0.0f, 0.0f, angle));
  const int base = baseCoinsNow();
  // Passing false leaves the swing running. With 50 base coins and the arrow at 0 degrees the zone
  // is 5x, so the label reads 250.
  const std::string reward = std::to_string(base * getRewardMultiplier(false));
  if (rewardText) {
    rewardText->text = reward;
    if (!rewardText->object().children().empty())
      if (auto* mirror = rewardText->object().children().front()->getComponent<eng::Text>())
        mirror->text = reward;
  }
  if (baseCoins) {
    // Appended: "+" + to_string() trips GCC 12's -Wrestrict at -O3.
    std::string text = "+";
    text += std::to_string(base);
    baseCoins->text = std::move(text);
  }
}

void rewardMeter::InitMeter() {
  auto* tweens = world().get<eng::TweenSystem>();
  if (tweens == nullptr) return;
  eng::Ref<rewardMeter> self(this);
  tweens
      ->fromTo<float>(
          [self](const float& v) {
            if (self) self->angle = v;
          },
          -maxAngle, maxAngle, kSwingSeconds)
      .bind(eng::Ref<eng::Component>(this))
      .setLoops(-1, eng::LoopType::Yoyo)
      .setEase(eng::Ease::InOutSine)
      .setId(kMeterId);
}

int rewardMeter::getRewardMultiplier(bool stopMeter) {
  if (stopMeter)
    if (auto* tweens = world().get<eng::TweenSystem>()) tweens->kill(kMeterId);
  // Every label is reset before one is highlighted, so the zone the arrow has just left needs no
  // remembering.
  for (auto& label : multiplierText) {
    if (!label) continue;
    label->transform().setLocalScale(eng::Vec3(1.0f));
    label->color = kWhite;
  }
  const Zone zone = zoneAt(angle);
  // Guards against the -1 label of a NaN angle and a list with fewer than seven labels; the
  // multiplier is returned either way.
  if (zone.label >= 0 && zone.label < static_cast<int>(multiplierText.size()))
    if (auto& label = multiplierText[static_cast<size_t>(zone.label)]) {
      label->transform().setLocalScale(eng::Vec3(kHighlightScale));
      label->color = kGreen;
    }
  return zone.multiplier;
}

int rewardMeter::baseCoinsNow() {
  const RunControl* run = role<RunControl>(world());
  return run ? run->multiplierCoins() : 0;
}

void rewardMeter::hideMeter() {
  for (const char* name : kMeterParts) setChildActive(object(), name, false);
}

// The tween may have moved on since the last draw: if 5.8 degrees (5x) was shown and `angle` is
// now 6.3 (4x), it goes back to 5.8. choiceMade_ stays unset, so the player can still take the
// base coins or decline if the ad grants nothing.
bool rewardMeter::freezeArrow() {
  if (choiceMade_) return false;
  if (auto* tweens = world().get<eng::TweenSystem>()) tweens->kill(kMeterId);
  angle = shownAngle_;
  frozen_ = true;
  return true;
}

bool rewardMeter::takeChoice() {
  if (choiceMade_) return false;
  // Set before any coins are credited, so a second call in the same frame is turned away too.
  choiceMade_ = true;
  spendButtons();
  return true;
}

// Callers must have won takeChoice first, as nothing here guards against paying twice. The credit
// comes before the flight because showCoinsOnUI only displays coins already credited: 5 x 50 = 250
// flies as 100 copies of 2, with the other 50 shown at once.
void rewardMeter::takeReward(int multiplierValue) {
  getReward = true;
  if (RunControl* run = role<RunControl>(world())) run->holdCamera();
  const int coins = multiplierValue * baseCoinsNow();
  if (Economy* economy = Economy::of(world())) economy->creditLevelReward(coins);
  if (auto* flight = object().getComponent<GemMagnetEffect>()) flight->showCoinsOnUI(coins);
  nextClick();
}

void rewardMeter::GetReward(bool isMultiplierReward) {
  if (!takeChoice()) return;
  int m = 1;
  if (isMultiplierReward) {
    // What the button showed, wherever the swing has gone since.
    angle = shownAngle_;
    m = getRewardMultiplier(true);
  }
  takeReward(m);
}

void rewardMeter::GetSimpleReward() {
  if (!takeChoice()) return;
  // The swing goes on unseen until the scene reloads; nothing reads it any more.
  hideMeter();
  takeReward(1);
}

void rewardMeter::NoThanksButton() {
  if (!takeChoice()) return;
  // No coins, but the win is saved now rather than when the scene goes.
  if (Economy* economy = Economy::of(world())) economy->creditLevelReward(0);
  nextClick();
}

void rewardMeter::spendButtons() {
  for (eng::Button* button : object().getComponentsInChildren<eng::Button>(true))
    button->interactable = false;
  // These two are set by reference as well, since they need not be children of this object.
  if (next) next->interactable = false;
  if (multiplier) multiplier->interactable = false;
}

void rewardMeter::nextClick() {
  startRoutine(nextClickRoutine());
}

eng::Routine rewardMeter::nextClickRoutine() {
  co_await eng::wait(kNextLevelDelay);
  // The run control is looked up after the wait rather than held across it, so one that has gone
  // by then is simply skipped.
  if (RunControl* run = role<RunControl>(world())) run->nextRestartGame();
}

void rewardMeter::reflect(eng::FieldVisitor& v) {
  eng::field(v, "arrow", arrow);
  eng::field(v, "maxAngle", maxAngle);
  eng::field(v, "rewardText", rewardText);
  eng::field(v, "baseCoins", baseCoins);
  eng::field(v, "next", next);
  eng::field(v, "multiplier", multiplier);
  eng::field(v, "multiplierText", multiplierText);
}

const eng::MethodTable* rewardMeter::methods() const {
  // Built once and shared by all instances, so the returned pointer stays valid. GetReward is not
  // listed; the ad handler set in awake calls it.
  static const eng::MethodTable table = {
      ENG_METHOD(rewardMeter, GetSimpleReward),
      ENG_METHOD(rewardMeter, NoThanksButton),
      ENG_METHOD(rewardMeter, nextClick),
      ENG_METHOD(rewardMeter, InitMeter),
  };
  return &table;
}

}  // namespace game
