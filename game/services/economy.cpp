#include "game/services/economy.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/services/ad_services.h"
#include "game/services/tunables.h"

#ifndef BONECRUX_STORE_URL_TEMPLATE
#error "the build sets BONECRUX_STORE_URL_TEMPLATE (game/CMakeLists.txt)"
#endif

namespace game {

namespace {

// The gift of each day of the ladder, day 1 first.
constexpr int kDailyGifts[] = {125, 250, 500, 750, 1000, 1500, 2500};
constexpr int kLadderDays = static_cast<int>(std::size(kDailyGifts));
// The panel's children: 0 to 3 are what a claim hides; child 1 holds the day slots.
constexpr int kPanelParts = 4;
constexpr int kDaySlots = 1;
// A slot's own child 1 is its "claimed" mark.
constexpr int kClaimedMark = 1;
constexpr float kPanelHideDelay = 5.0f;
constexpr int kLoadsPerPrompt = 5;
// The doubled gift of the daily bonus's rewarded ad.
constexpr int kAdGiftMultiplier = 2;
constexpr const char* kAppStoreId = "com.tallowfen.bonecrux";
constexpr std::string_view kStorePageTemplate = BONECRUX_STORE_URL_TEMPLATE;

int giftOfDay(int day) {
  return day >= 1 && day <= kLadderDays ? kDailyGifts[day - 1] : 0;
}

eng::Object* childAt(eng::Object* parent, int index) {
  if (parent == nullptr || index < 0 || index >= static_cast<int>(parent->children().size()))
    return nullptr;
  return parent->children()[static_cast<size_t>(index)];
}

CoinFlight* flightOn(const eng::Ref<eng::Object>& o) {
  return o ? o->getComponent<CoinFlight>() : nullptr;
}

}  // namespace

Economy* Economy::of(const eng::World& world) {
  return world.get<Economy>();
}

void Economy::show(Views views) {
  views_ = std::move(views);
}

// ---- The balance -------------------------------------------------------------------------------

int Economy::balance() const {
  return progress().get(prefs::kCoins);
}

void Economy::credit(int coins, SavedProgress::Batch with) {
  if (coins > 0) with.add(prefs::kCoins, coins);
  with.commit(progress());
  showBalance();
}

bool Economy::spend(int price, std::string_view what) {
  if (!affords(price)) return false;
  if (price > 0) {
    // Before the commit: a spend the log shows may not have been saved, never the reverse.
    eng::logLine("Coins: -{} ({})", price, what);
    progress().set(prefs::kCoins, balance() - price);
    showBalance();
  }
  return true;
}

// ---- The counter
// ---------------------------------------------------------------------------------

void Economy::showBalance() {
  if (views_.counter)
    views_.counter->text = std::to_string(std::max(0, balance() - coinsInFlight_));
}

void Economy::flightStarts(int coins) {
  coinsInFlight_ += coins;
  showBalance();
}

void Economy::flightLanded(int coins) {
  coinsInFlight_ = std::max(0, coinsInFlight_ - coins);
  showBalance();
}

// ---- A reward and what it comes with
// ---------------------------------------------------------------

void Economy::creditLevelReward(int coins) {
  SavedProgress::Batch reward = std::move(withReward_);
  withReward_ = SavedProgress::Batch();
  if (coins > 0) reward.add(prefs::kCoins, coins);
  reward.commit(progress());
  // After the commit: a line in the log is a promise the store already keeps.
  eng::logLine("Coins: +{} (level reward), balance {}, next level {}", std::max(coins, 0),
               balance(), progress().get(prefs::kLevel));
  showBalance();
}

void Economy::settleWithoutReward() {
  withReward_.commit(progress());
}

int Economy::levelWorth(float timer, float maxTimer) {
  // A level with no timer length counts as won with its timer full.
  const float share = maxTimer > 0.0f ? timer / maxTimer : 1.0f;
  const float coins = share * 100.0f * 0.5f;
  if (!(coins > 5.0f)) return 5;  // NaN too
  return std::min(50, static_cast<int>(coins));
}

// ---- Rewarded coins
// ---------------------------------------------------------------------------------

void Economy::registerRewards() {
  AdServices* services = AdServices::of(world_);
  if (services == nullptr || !views_.owner) return;
  // A reward on its way across a scene reload waits for the next scene's owner: granted
  // on the one going away, it would be lost with it.
  constexpr bool kAwaited = true;
  services->handle(
      reward::kAddCoins, *views_.owner,
      [this](int, eng::Vec3 position) {
        CoinFlight* flight = flightOn(views_.characterPanel);
        if (flight == nullptr) return false;
        // The amount is read now: the tunable may have changed since the request.
        flight->spawnCoinOnUI(position, tunables(world_).shop_rv_coin_value);
        return true;
      },
      kAwaited);
  services->handle(
      reward::kDailyBonus, *views_.owner,
      [this](int, eng::Vec3) {
        claimDailyGift("success", kAdGiftMultiplier);
        return true;
      },
      kAwaited);
}

// ---- The daily bonus
// ---------------------------------------------------------------------------------

bool Economy::giftDue(int d) const {
  if (d < 1 || d > kLadderDays) return false;
  const SavedProgress& saved = progress();
  return !saved.has(prefs::kDailyBonus.name) || d > saved.get(prefs::kDailyBonus);
}

void Economy::offerDailyGift() {
  SavedProgress& saved = progress();
  const auto* clock = world_.get<eng::Clock>();
  const eng::LocalDateTime now = clock ? clock->now() : eng::LocalDateTime{};
  std::optional<eng::LocalDateTime> day;
  if (saved.has(prefs::kDay.name)) {
    const std::string stored = saved.get(prefs::kDay);
    day = eng::LocalDateTime::parse(stored);
    // An unreadable reference moment starts the ladder's clock again rather than
    // stopping the bonus for good; the days already shown stay in "dailyBonus".
    if (!day)
      eng::logWarning(
          "saved \"day\" holds '{}', not a date-time YYYY-MM-DD HH:MM:SS: counting from now",
          stored.substr(0, 40));
  }
  int64_t dayCount = 0;
  if (day) {
    dayCount = eng::wholeDaysBetween(*day, now);
  } else {
    saved.set(prefs::kDay, now.plusDays(-1).text());
  }
  // Stored clamped: a clock set back before "day" counts as day 0, not a negative day.
  saved.set(prefs::kDayCount,
            static_cast<int>(std::clamp<int64_t>(dayCount, 0, prefs::kDayCount.max)));

  const int d = saved.get(prefs::kDayCount);
  eng::Object* panel = views_.dailyBonusPanel.get();
  if (!giftDue(d) || panel == nullptr) return;

  // The day is marked when its gift is claimed, not here: a player who leaves with the
  // panel up is offered the gift again the same day.
  panel->setActive(true);
  eng::Object* slots = childAt(panel, kDaySlots);
  if (eng::Object* today = childAt(slots, d - 1))
    if (auto* highlight = today->getComponent<eng::Image>()) highlight->setEnabled(true);
  for (int i = 0; i <= d - 2; ++i)
    if (eng::Object* mark = childAt(childAt(slots, i), kClaimedMark)) mark->setActive(true);
}

void Economy::claimDailyGift(const std::string& status, int multiplier) {
  if (!status.empty() && status != "success") return;
  // One gift a day: a second claim of the same day (the doubled one granted after a
  // plain claim) pays nothing.
  const int day = progress().get(prefs::kDayCount);
  if (!giftDue(day)) return;
  eng::Object* panel = views_.dailyBonusPanel.get();
  if (panel != nullptr) {
    if (auto* backdrop = panel->getComponent<eng::Image>()) backdrop->setEnabled(false);
    for (int i = 0; i < kPanelParts; ++i)
      if (eng::Object* part = childAt(panel, i)) part->setActive(false);
  }
  const int amount = giftOfDay(day) * multiplier;
  // The coins and the claimed day are saved as one change, before anything flies.
  SavedProgress::Batch claim;
  claim.set(prefs::kDailyBonus, day);
  if (amount > 0) claim.add(prefs::kCoins, amount);
  claim.commit(progress());
  eng::logLine("Coins: +{} (daily gift, day {}), balance {}", std::max(amount, 0), day, balance());
  if (CoinFlight* flight = flightOn(views_.dailyBonusPanel)) {
    flight->showCoinsOnUI(amount);
  } else {
    showBalance();
  }
  if (views_.owner) views_.owner->invoke("disableDailyBonusPanel", kPanelHideDelay);
}

void Economy::hideDailyBonusPanel() {
  eng::setActive(views_.dailyBonusPanel, false);
}

// ---- The rating prompt
// ---------------------------------------------------------------------------------

void Economy::offerRating() {
  SavedProgress& saved = progress();
  if (saved.has(prefs::kRatingGiven.name)) return;
  const int n = saved.get(prefs::kSessionCount);
  if (n + 1 < kLoadsPerPrompt) {
    saved.set(prefs::kSessionCount, n + 1);
    return;
  }
  // Another panel is up: the count stays, so the next load tries again.
  if (eng::activeSelf(views_.weaponUnlockPanel) || eng::activeSelf(views_.dailyBonusPanel)) return;
  saved.remove(prefs::kSessionCount.name);
  eng::setActive(views_.ratingPanel, true);
}

void Economy::rate() {
  progress().set(prefs::kRatingGiven, 0);
  std::string url(kStorePageTemplate);
  if (const size_t at = url.find("{0}"); at != std::string::npos) url.replace(at, 3, kAppStoreId);
  // The build refuses any other scheme; this keeps a hand-edited build from opening one.
  if (url.empty() || url.rfind("https://", 0) != 0) {
    eng::logWarning("Unable to open URL, invalid OS");
    return;
  }
  if (auto* opener = world_.get<eng::UrlOpener>()) opener->open(url);
}

void Economy::sceneUnloading(eng::World&) {
  // The scene's counter, panels and flights go with it; so does a win whose reward its
  // controller did not settle.
  views_ = Views();
  coinsInFlight_ = 0;
  withReward_ = SavedProgress::Batch();
}

}  // namespace game
