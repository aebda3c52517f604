// Coins a level is worth, the seven-day daily bonus and the rating prompt: what
// gameManager offers at the end of every level load.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/flow/gameManager.h"
#include "game/rewards/GemMagnetEffect.h"
#include "game/services/saved_progress.h"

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

}  // namespace

int gameManager::getMultiplierCoins() const {
  // A level with no timer length counts as won with its timer full.
  const float share = maxTimer > 0.0f ? timer / maxTimer : 1.0f;
  const float coins = share * 100.0f * 0.5f;
  if (!(coins > 5.0f)) return 5;  // NaN too
  return std::min(50, static_cast<int>(coins));
}

void gameManager::showBalance() {
  if (currencyText) currencyText->text = std::to_string(std::max(0, COINS() - coinsInFlight));
}

void gameManager::creditLevelReward(int coins) {
  SavedProgress::Batch reward = std::move(levelWin_);
  levelWin_ = SavedProgress::Batch();
  if (coins > 0) reward.add(prefs::kCoins, coins);
  reward.commit(progress());
  // After the commit: a line in the log is a promise the store already keeps.
  eng::logLine("Coins: +{} (level reward), balance {}, next level {}", std::max(coins, 0), COINS(),
               progress().get(prefs::kLevel));
  showBalance();
}

bool gameManager::giftDue(int d) const {
  if (d < 1 || d > kLadderDays) return false;
  const SavedProgress& saved = progress();
  return !saved.has(prefs::kDailyBonus.name) || d > saved.get(prefs::kDailyBonus);
}

void gameManager::DailyRewards() {
  SavedProgress& saved = progress();
  const auto* clock = world().get<eng::Clock>();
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
  if (!giftDue(d) || !dailyBonusPanel) return;

  // The day is marked when its gift is claimed, not here: a player who leaves with the
  // panel up is offered the gift again the same day.
  dailyBonusPanel->setActive(true);
  eng::Object* slots = childAt(dailyBonusPanel.get(), kDaySlots);
  if (eng::Object* today = childAt(slots, d - 1))
    if (auto* highlight = today->getComponent<eng::Image>()) highlight->setEnabled(true);
  for (int i = 0; i <= d - 2; ++i)
    if (eng::Object* mark = childAt(childAt(slots, i), kClaimedMark)) mark->setActive(true);
}

void gameManager::giveDailyBonus(const std::string& status, const std::string& argString,
                                 int multiplier) {
  (void)argString;
  if (!status.empty() && status != "success") return;
  // One gift a day: a second claim of the same day (the doubled one granted after a
  // plain claim) pays nothing.
  const int day = progress().get(prefs::kDayCount);
  if (!giftDue(day)) return;
  if (dailyBonusPanel) {
    if (auto* backdrop = dailyBonusPanel->getComponent<eng::Image>()) backdrop->setEnabled(false);
    for (int i = 0; i < kPanelParts; ++i)
      if (eng::Object* part = childAt(dailyBonusPanel.get(), i)) part->setActive(false);
  }
  const int amount = giftOfDay(day) * multiplier;
  // The coins and the claimed day are saved as one change, before anything flies.
  SavedProgress::Batch claim;
  claim.set(prefs::kDailyBonus, day);
  if (amount > 0) claim.add(prefs::kCoins, amount);
  claim.commit(progress());
  eng::logLine("Coins: +{} (daily gift, day {}), balance {}", std::max(amount, 0), day, COINS());
  game::GemMagnetEffect* flight =
      dailyBonusPanel ? dailyBonusPanel->getComponent<game::GemMagnetEffect>() : nullptr;
  if (flight) {
    flight->showCoinsOnUI(amount);
  } else {
    showBalance();
  }
  invoke("disableDailyBonusPanel", kPanelHideDelay);
}

void gameManager::giveDailyBonus() {
  giveDailyBonus("success", std::string(), 1);
}

void gameManager::disableDailyBonusPanel() {
  if (dailyBonusPanel) dailyBonusPanel->setActive(false);
}

void gameManager::ratingPanelLogic() {
  SavedProgress& saved = progress();
  if (saved.has(prefs::kRatingGiven.name)) return;
  const int n = saved.get(prefs::kSessionCount);
  if (n + 1 < kLoadsPerPrompt) {
    saved.set(prefs::kSessionCount, n + 1);
    return;
  }
  // Another panel is up: the count stays, so the next load tries again.
  if ((weaponUnlockPanel && weaponUnlockPanel->activeSelf()) ||
      (dailyBonusPanel && dailyBonusPanel->activeSelf()))
    return;
  saved.remove(prefs::kSessionCount.name);
  if (ratingPanel) ratingPanel->setActive(true);
}

void gameManager::RateUs() {
  progress().set(prefs::kRatingGiven, 0);
  std::string url(kStorePageTemplate);
  if (const size_t at = url.find("{0}"); at != std::string::npos) url.replace(at, 3, kAppStoreId);
  // The build refuses any other scheme; this keeps a hand-edited build from opening one.
  if (url.empty() || url.rfind("https://", 0) != 0) {
    eng::logWarning("Unable to open URL, invalid OS");
    return;
  }
  if (auto* opener = world().get<eng::UrlOpener>()) opener->open(url);
}

}  // namespace game
