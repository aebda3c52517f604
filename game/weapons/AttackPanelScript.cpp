/*
 * Wires the attack-power buttons and plays out the power that a tap or a granted reward picks. A
 * button's listener either calls UsePower directly or goes through claimAttackPowerRv, whose grant
 * returns to the handler set in awake and ends in UsePower too. UsePower starts one of three
 * routines, which block the player's control, start the level, do their work in timed steps and
 * then give control back. A routine spans many frames, so it holds the player by a Ref and tests
 * it before each strike, pass or bomb.
 */
#include "game/weapons/AttackPanelScript.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/puppet/animator.h"
#include "engine/puppet/puppet.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/ad_services.h"
#include "game/services/advert.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"
#include "game/services/run_control.h"
#include "game/services/tunables.h"

namespace game {

namespace {

// Five strikes of kStrikeSeconds each make the lightning last about 2 s.
constexpr int kStrikes = 5;
// Five passes of 1 s, framed by the 0.2 s lead-in and the 1 s burn-out, make the burn last a
// little over 6 s.
constexpr int kBurnPasses = 5;
constexpr int kBombs = 5;
// The first wait of the lightning and the burn, so the power's tap is over first.
constexpr float kSettle = 0.01f;
constexpr float kStrikeSeconds = 0.4f;
// A strike throws the limp body sideways by up to this much (a plain force), and up a
// little.
constexpr float kStrikeSideways = 160.0f;
constexpr float kStrikeUp = 5.0f;
// The wait between lighting the fire and the first burn pass.
constexpr float kFireShowsAfter = 0.2f;
constexpr float kBurnPassSeconds = 1.0f;
constexpr float kBurnOutSeconds = 1.0f;
// Bombs drop from this high above the spine, pushed down by a plain force, one a second.
constexpr float kBombHeight = 4.0f;
constexpr float kBombPush = -200.0f;
constexpr float kBombSeconds = 1.0f;

eng::Rigidbody* bodyOf(const eng::Ref<eng::Object>& o) {
  return o ? o->getComponent<eng::Rigidbody>() : nullptr;
}

}  // namespace

Player* AttackPanelScript::player() const {
  ControlledCharacter* c = role<ControlledCharacter>(world());
  return c ? c->getPlayer() : nullptr;
}

void AttackPanelScript::startLevel() {
  if (RunControl* run = role<RunControl>(world())) run->startGame();
}

void AttackPanelScript::claimAttackPowerRv(int powerIndex) {
  eng::Log::get().line("Claim Rv");
  // This build skips the ad: the reward is granted on the spot, and the return keeps an ad from
  // being shown as well.
  if (tunables(world()).isUaBuild) {
    grantReward(world(), reward::kClaimAttackPower, powerIndex, transform().position());
    return;
  }
  advert* ads = adService(world());
  // Without an ad service or a rewarded ad, the tap starts nothing.
  if (ads == nullptr || !ads->rewardedAd) return;
  ads->showRewardedAd(reward::kClaimAttackPower, powerIndex);
}

void AttackPanelScript::awake() {
  // The index passed to showRewardedAd or grantReward comes back here as the power to start; the
  // position that comes with it is not used.
  if (AdServices* services = AdServices::of(world()))
    services->handle(reward::kClaimAttackPower, *this, [this](int index, eng::Vec3) {
      UsePower(index);
      return true;
    });
}

void AttackPanelScript::start() {
  eng::Object* content = object().find("content");
  if (!content) return;
  const LevelState* level = levelState(world());
  // A world without level state counts as free, so the buttons then work without ads.
  const bool free = !level || level->level <= kLastFreeLevel;
  // The listeners capture this, which may be gone when a click arrives; they test the Ref first.
  const eng::Ref<eng::Component> self(this);
  const int count = static_cast<int>(content->children().size());
  for (int i = 0; i < count; ++i) {
    eng::Object* power = object().find("content/" + std::to_string(i));
    if (!power) continue;
    // Both labels exist on a power, so the one that does not apply is hidden: the ad badge when
    // free, the free text otherwise.
    if (eng::Object* hide = power->find(free ? "Rv-Icon" : "free-text")) hide->setActive(false);
    auto* button = power->getComponent<eng::Button>();
    if (!button) continue;
    // Clearing first leaves the listener added below as the button's only one, so a tap cannot
    // start a power twice.
    button->onClick.removeAllListeners();
    if (free) {
      button->onClick.addListener([this, self, i] {
        if (self) UsePower(i);
      });
    } else {
      button->onClick.addListener([this, self, i] {
        if (self) claimAttackPowerRv(i);
      });
    }
  }
  // Every power but one is offered.
  if (count == 0) return;
  const std::vector<eng::Object*>& powers = content->children();
  // The hiding comes before closeRanks, which tells the powers left from the hidden one by
  // activeSelf.
  powers[static_cast<size_t>(eng::Random::shared().range(0, count))]->setActive(false);
  closeRanks(powers);
}

void AttackPanelScript::closeRanks(const std::vector<eng::Object*>& powers) {
  // The powers left keep their spacing and centre, so the hidden one leaves no hole.
  std::vector<eng::RectTransform*> shown;
  float top = 0.0f, bottom = 0.0f;
  // Top and bottom are taken over all the powers, the hidden one included, so the original spacing
  // can be worked out. A power without a rect ends the method before anything has moved.
  for (size_t i = 0; i < powers.size(); ++i) {
    auto* rect = powers[i]->getComponent<eng::RectTransform>();
    if (!rect) return;
    const float y = rect->anchoredPosition().y;
    top = i == 0 ? y : std::max(top, y);
    bottom = i == 0 ? y : std::min(bottom, y);
    if (powers[i]->activeSelf()) shown.push_back(rect);
  }
  // The division below needs at least two powers, and a single shown power stays where it is.
  if (shown.size() < 2 || powers.size() < 2) return;
  const float step = (top - bottom) / static_cast<float>(powers.size() - 1);
  // Half the shown span above the centre. With powers at 200, 0 and -200 and one hidden, step is
  // 200 and first is 0 + 200 * 1 * 0.5 = 100, so the two left go to 100 and -100.
  const float first = (top + bottom) * 0.5f + step * static_cast<float>(shown.size() - 1) * 0.5f;
  for (size_t k = 0; k < shown.size(); ++k)
    shown[k]->setAnchoredPositionY(first - step * static_cast<float>(k));
}

void AttackPanelScript::DisableButtons() {
  eng::Object* content = object().find("content");
  if (!content) return;
  // Only the listeners go; a sequence that is already running carries on.
  for (eng::Object* power : content->children())
    if (auto* button = power->getComponent<eng::Button>()) button->onClick.removeAllListeners();
}

void AttackPanelScript::UsePower(int index) {
  switch (index) {
    case kElectrocute:
      // The id is kept because powerRunning asks about it.
      power_ = startRoutine(electrocut());
      break;
    case kBurn:
      power_ = startRoutine(burnInFlam());
      break;
    case kNuke:
      power_ = startRoutine(NukeExplossion());
      break;
    default:
      break;
  }
}

eng::Routine AttackPanelScript::electrocut() {
  const eng::Ref<Player> p(player());
  if (!p) co_return;
  // Set before the first wait, so control is already blocked while the tap settles.
  p->blockControl = true;
  co_await eng::wait(kSettle);
  startLevel();
  eng::Ref<eng::Object> bolt;
  for (int strike = 0; strike < kStrikes && p; ++strike) {
    // The previous bolt goes as the next strike begins, so one bolt shows at a time; the last is
    // removed after the loop.
    if (bolt) world().destroy(bolt.get());
    // The body is made limp again at each strike, before the force that throws it.
    p->setPuppetState(eng::PuppetMaster::kDead);
    if (eng::Rigidbody* spine = bodyOf(p->spine))
      spine->addForce(eng::Vec3(eng::Random::shared().range(-kStrikeSideways, kStrikeSideways),
                                kStrikeUp, 0.0f),
                      eng::ForceMode::Force);
    bolt = eng::Ref<eng::Object>(lightning ? lightning->instantiate(world()) : nullptr);
    if (bolt) bolt->setActive(true);
    {
      // The striker names the lightning as the cause of the breaks made while it exists; the
      // braces end it before the wait.
      const BoneTally::Striker striker(world(), "Lightning");
      p->DisableBonesByLength(1, "electric");
    }
    if (bolt && p->spine) bolt->transform().setPosition(p->spine->transform().position());
    co_await eng::wait(kStrikeSeconds);
  }
  if (bolt) world().destroy(bolt.get());
  // Control comes back a frame after the last strike, and the player is tested again because it
  // may have gone in between.
  co_await eng::nextFrame();
  if (p) p->blockControl = false;
}

eng::Routine AttackPanelScript::burnInFlam() {
  const eng::Ref<Player> p(player());
  if (!p) co_return;
  p->blockControl = true;
  co_await eng::wait(kSettle);
  startLevel();
  if (p->puppetAnimator) p->puppetAnimator->setBool("terrified", true);
  const eng::Ref<eng::Object> fire(flam ? flam->instantiate(world()) : nullptr);
  if (fire) fire->setActive(true);
  co_await eng::wait(kFireShowsAfter);
  auto* tweens = world().get<eng::TweenSystem>();
  for (int pass = 0; pass < kBurnPasses && p; ++pass) {
    if (p->puppetAnimator) p->puppetAnimator->setBool("terrified", true);
    // Both pictures are hidden and one is shown again: passes 0, 2 and 4 show child 1, passes 1
    // and 3 show child 0. A fire with fewer than two children is left as it is.
    if (fire && fire->children().size() >= 2) {
      for (eng::Object* picture : fire->children()) picture->setActive(false);
      eng::Object* shown = fire->children()[pass % 2 == 0 ? 1 : 0];
      shown->setActive(true);
      const float y = static_cast<float>(eng::Random::shared().range(-1, 1));
      // The tween has zero duration, so this is a placement rather than a movement; without a
      // tween system the height is written directly, keeping x and z.
      if (tweens)
        tweens->moveLocalY(shown->transform(), y, 0.0f);
      else
        shown->transform().setLocalPosition(
            {shown->transform().localPosition().x, y, shown->transform().localPosition().z});
    }
    co_await eng::wait(kBurnPassSeconds);
    // The player may have been destroyed during the wait.
    if (p) {
      const BoneTally::Striker striker(world(), "Burn");
      p->DisableBonesByLength(1, "fire");
    }
  }
  if (!p) co_return;
  // The body stays up through the passes and goes limp only here, once the burning is over.
  p->setPuppetState(eng::PuppetMaster::kDead);
  co_await eng::wait(kBurnOutSeconds);
  if (!p) co_return;
  p->PlayIdelAnimation(-1);
  if (fire) world().destroy(fire.get());
  co_await eng::nextFrame();
  if (p) p->blockControl = false;
}

eng::Routine AttackPanelScript::NukeExplossion() {
  const eng::Ref<Player> p(player());
  if (!p) co_return;
  p->blockControl = true;
  // Unlike the other two powers, this one starts the level without a settling wait.
  startLevel();
  for (int drop = 0; drop < kBombs && p; ++drop) {
    // The routine only drops the bombs and breaks no bones itself. A missing template still leaves
    // the waits running, so control returns after the same 5 s.
    if (eng::Object* b = automicBomb ? automicBomb->instantiate(world()) : nullptr) {
      if (p->spine)
        b->transform().setPosition(p->spine->transform().position() +
                                   eng::Vec3(0.0f, kBombHeight, 0.0f));
      b->setActive(true);
      if (auto* body = b->getComponent<eng::Rigidbody>())
        body->addForce(eng::Vec3(0.0f, kBombPush, 0.0f), eng::ForceMode::Force);
    }
    co_await eng::wait(kBombSeconds);
  }
  co_await eng::nextFrame();
  if (p) p->blockControl = false;
}

void AttackPanelScript::reflect(eng::FieldVisitor& v) {
  eng::field(v, "automicBomb", automicBomb);
  eng::field(v, "lightning", lightning);
  eng::field(v, "flam", flam);
}

}  // namespace game
