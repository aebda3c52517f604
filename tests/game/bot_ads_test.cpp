// The bot and the ad cards: it waits each card out, and asked to watch ads it takes the
// revive offer and watches the rewarded ad to the end.
#include "engine/platform/sqlite_preference_store.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "game/bot/bot.h"
#include "game/services/advert.h"
#include "game/services/saved_progress.h"
#include "game_fixture.h"

namespace {

class BotAdsTest : public GameFixture {
 protected:
  void configure(game::WorldBackends& b) override {
    eng::LocalAdSettings s;
    s.loadSeconds = 0.25f;
    ads = useLocalAds(b, s);
  }

  /// Frames the bot plays, one tick before each, until `until` holds (or `maxSeconds`).
  template <class F>
  bool playUntil(bot::Bot& b, F until, float maxSeconds) {
    for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
      if (until()) return true;
      b.tick(*world);
      step();
    }
    return until();
  }

  eng::LocalAdNetwork* ads = nullptr;
  std::FILE* out = std::tmpfile();
  ~BotAdsTest() override { std::fclose(out); }
};

TEST_F(BotAdsTest, TheBotWaitsOutAnInterstitialThenClosesIt) {
  prefs->setInt("level", 3);
  openGame();
  step(static_cast<int>(3.0f / kFrame));
  ASSERT_TRUE(game::adService(*world)->interstitialAd->isLoaded());
  bot::Bot b(5, out);
  game::adService(*world)->timer = game::adService(*world)->maxTimer;
  gm()->restartGame();
  ASSERT_TRUE(playUntil(
      b, [&] { return ads->cardOpen(); }, 1.0f));
  // While the countdown runs the card cannot be closed and the bot taps nothing.
  int frames = 0;
  while (ads->cardOpen() && !ads->closeAvailable() && frames < 600) {
    b.tick(*world);
    step();
    EXPECT_TRUE(world->get<eng::Input>()->frameEvents().empty()) << "frame " << frames;
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, ads->settings().interstitialSeconds, 0.1f);
  EXPECT_TRUE(playUntil(
      b, [&] { return !ads->cardOpen(); }, 1.0f));
  EXPECT_EQ(b.adsClosed(), 1);
}

TEST_F(BotAdsTest, AskedToWatchAdsItTakesTheReviveAndWatchesTheRewardedAdToTheEnd) {
  prefs->setInt("level", 4);  // a timer level
  openGame();
  bot::Bot b(5, out);
  b.watchAds = true;
  ASSERT_TRUE(playUntil(
      b, [&] { return state().gameStarted; }, 5.0f));
  step(static_cast<int>(3.0f / kFrame));  // the ads load
  ASSERT_TRUE(game::adService(*world)->rewardedAd->isLoaded());
  gm()->timer = 0.05f;  // the time runs out
  ASSERT_TRUE(playUntil(
      b, [&] { return ads->cardOpen(); }, 10.0f))
      << "no revive taken";
  EXPECT_TRUE(ads->cardIsRewarded());
  ASSERT_TRUE(playUntil(
      b, [&] { return !ads->cardOpen(); }, ads->settings().rewardedSeconds + 2));
  EXPECT_EQ(ads->rewardsEarned(), 1) << "closed before the end";
  EXPECT_EQ(b.rewardedWatched(), 1);
  // The grant revives the run and the bot plays on.
  EXPECT_TRUE(playUntil(
      b, [&] { return state().gameStarted; }, 1.0f));
  EXPECT_FALSE(gm()->gameOverPanel->activeInHierarchy());
  EXPECT_TRUE(b.results().empty()) << "a revived level has not ended";
}

}  // namespace

namespace {

// What a salvage of a damaged store carries forward is the declared keys: every key the
// game writes in play (levels, coins, the daily gift, ads, weapons, powers) must be one.
TEST_F(BotAdsTest, EveryKeyTheGameWritesInPlayIsDeclared) {
  prefs->setInt("level", 4);
  openGame();
  bot::Bot b(3, out);
  b.watchAds = true;
  b.usePowers = true;
  b.useWeapons = true;
  ASSERT_TRUE(playUntil(
      b, [&] { return b.succeeded(); }, 900.0f));
  const eng::PreferenceKeys keys = game::prefs::declaredKeys();
  ASSERT_GE(prefs->entries().size(), 10u);
  for (const eng::PreferenceEntry& e : prefs->entries()) EXPECT_TRUE(keys.contains(e.key)) << e.key;
}

}  // namespace
