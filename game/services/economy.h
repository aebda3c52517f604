// The coin economy: the balance and the counter that shows it, what a reward comes with,
// the seven-day daily bonus and the rating prompt.
//
// Coins are credited when they are granted, in one committed write with what they come
// with (a level's win, the claimed day), so a kill at any moment keeps both or neither. A
// coin flight only shows coins already credited: it holds them back from the counter,
// which counts up as its copies land. A spend changes nothing when the balance is short.
// Every write goes through SavedProgress.
//
// A world service (installServices). The level's controller hands it the scene's pieces
// it shows itself on (the counter, the daily bonus and rating panels) when the scene
// wakes; they end with the scene, and so do the coins in flight and a win whose reward
// was never taken (the controller settles that one before it leaves the scene).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/services/saved_progress.h"

namespace eng {
class Component;
class Object;
class Text;
}  // namespace eng

namespace game {

/// A coin flight on a panel (the rewards' GemMagnetEffect).
class CoinFlight {
 public:
  virtual ~CoinFlight() = default;
  /// Credits `coins` at once and flies them into the counter.
  virtual void spawnCoinOnUI(eng::Vec3 pos, int coins) = 0;
  /// Flies `coins` the caller has credited already into the counter.
  virtual void showCoinsOnUI(int coins) = 0;
};

class Economy : public eng::System {
 public:
  /// The world's economy, or null in a world built without the game's services.
  static Economy* of(const eng::World& world);

  /// The scene's pieces, each of which may be missing.
  struct Views {
    /// The component whose scheduled call "disableDailyBonusPanel" hides the daily bonus
    /// panel, and whose life the economy's reward handlers share (the level's controller).
    eng::Ref<eng::Component> owner;
    /// The balance label.
    eng::Ref<eng::Text> counter;
    /// Carries a coin flight; its children 0 to 3 are what a claim hides, child 1 holds
    /// one slot per day, each with its highlight image and, as its child 1, a "claimed"
    /// mark.
    eng::Ref<eng::Object> dailyBonusPanel;
    eng::Ref<eng::Object> ratingPanel;
    /// While it is up, the rating prompt waits (the weapon announcements).
    eng::Ref<eng::Object> weaponUnlockPanel;
    /// Carries the coin flight the shop's rewarded coins fly through.
    eng::Ref<eng::Object> characterPanel;
  };

  explicit Economy(eng::World& world) : world_(world) {}

  /// Takes the scene's pieces (when the scene wakes).
  void show(Views views);
  /// Registers the coin rewards (the shop's coins, the doubled daily gift) with the ad
  /// service, tied to the owner of the pieces shown.
  void registerRewards();

  // ---- The balance -----------------------------------------------------------------------
  int balance() const;
  /// Saves `coins` (none for 0 or less) with `with` as one change, then shows the balance.
  void credit(int coins, SavedProgress::Batch with = SavedProgress::Batch());
  /// The balance holds `price`.
  bool affords(int price) const { return price <= balance(); }
  /// Takes `price` coins (logged as "Coins: -price (what)") and shows the balance. False,
  /// and nothing changes, when the balance is short; a price of 0 or less takes nothing.
  bool spend(int price, std::string_view what);

  // ---- The counter -------------------------------------------------------------------------
  /// Shows the balance on the counter, less the coins still flying into it.
  void showBalance();
  /// Coins credited whose flying copies have not landed yet.
  int coinsInFlight() const { return coinsInFlight_; }
  /// `coins` credited start flying: the counter holds them back.
  void flightStarts(int coins);
  /// `coins` of a flight have landed (or will not): the counter shows them.
  void flightLanded(int coins);

  // ---- A reward and what it comes with --------------------------------------------------
  /// Writes to be saved with the next reward credited (a level's win waits for the
  /// reward meter's choice).
  SavedProgress::Batch& withNextReward() { return withReward_; }
  /// Saves the level's reward of `coins` with what waits for it, as one change; a second
  /// call adds `coins` alone.
  void creditLevelReward(int coins);
  /// Saves what waits for a reward without one (the scene is being left).
  void settleWithoutReward();
  /// Forgets what waits for a reward (the progress it belonged to was erased).
  void dropWithoutReward() { withReward_ = SavedProgress::Batch(); }

  /// The coins a completed level is worth: the share of the timer left, as 0 to 50,
  /// clamped to 5..50 (a level that never ran its timer is worth 50).
  static int levelWorth(float timer, float maxTimer);

  // ---- The daily bonus -----------------------------------------------------------------------
  /// Offers the day's gift at a level load, at every load of a day until it is claimed,
  /// for the first seven days after the first load ("day", "dayCount", "dailyBonus").
  void offerDailyGift();
  /// Pays the day's gift times `multiplier` and marks the day claimed, in one change, when
  /// `status` is empty or "success" and the day's gift is still due; the panel's coin
  /// flight shows the coins. The panel hides 5 s later.
  void claimDailyGift(const std::string& status, int multiplier);
  /// Day `d` of the ladder (1 to 7) has a gift not yet claimed.
  bool giftDue(int d) const;
  void hideDailyBonusPanel();

  // ---- The rating prompt -----------------------------------------------------------------------
  /// Shows the rating prompt at every fifth level load with no competing panel, until
  /// the player rates.
  void offerRating();
  /// Opens the store page and never prompts again.
  void rate();

  void sceneUnloading(eng::World&) override;

 private:
  SavedProgress& progress() const { return SavedProgress::of(world_); }

  eng::World& world_;
  Views views_;
  int coinsInFlight_ = 0;
  SavedProgress::Batch withReward_;
};

}  // namespace game
