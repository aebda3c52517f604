// The ad and analytics services on the real game scene, with the local ad network.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/characters/CharacterSelectionPanel.h"
#include "game/rewards/rewardMeter.h"
#include "game/services/advert.h"
#include "game/services/analytics.h"
#include "game/services/saved_progress.h"
#include "game/weapons/AttackPanelScript.h"
#include "game_fixture.h"

namespace {

class AdsTest : public GameFixture {
 protected:
  void configure(game::WorldBackends& b) override {
    eng::LocalAdSettings s;
    s.loadSeconds = 0.25f;
    ads = useLocalAds(b, s);
    auto rec = std::make_unique<eng::RecordingAnalytics>();
    events = rec.get();
    b.sdk.analytics = std::move(rec);
    auto social = std::make_unique<eng::LocalSocialSdk>();
    this->social = social.get();
    b.sdk.social = std::move(social);
  }

  void seconds(float s) { step(static_cast<int>(s / kFrame + 0.5f)); }

  /// The game at `level`, its services up and every ad loaded.
  void openWithAds(int level) {
    prefs->setInt("level", level);
    openGame();
    seconds(3.0f);
    ASSERT_TRUE(service());
    ASSERT_TRUE(service()->interstitialAd && service()->interstitialAd->isLoaded());
    ASSERT_TRUE(service()->rewardedAd && service()->rewardedAd->isLoaded());
  }

  game::advert* service() const { return game::adService(*world); }

  /// Runs restartGame's interstitial offer with the cooldown at `timer`; true when a
  /// card came up.
  bool levelChangeShowsCard(float timer) {
    service()->timer = timer;
    eng::Ref<game::gameManager> before(gm());
    gm()->restartGame();
    step(2);
    EXPECT_FALSE(before) << "the scene reloads at once, card or not";
    const bool shown = ads->cardOpen() || ads->cardPending();
    if (ads->cardOpen()) {
      // The game's own house ad, labelled as an ad.
      eng::Object* card = world->find("AdCard");
      EXPECT_TRUE(card && card->findDeep("HouseAdArt")) << "no house-ad art on the card";
      eng::Object* badge = card ? card->findDeep("AdBadge") : nullptr;
      EXPECT_TRUE(badge && badge->find("Label")->getComponent<eng::Text>()->text == "Ad");
      seconds(ads->settings().interstitialSeconds + 0.1f);
      ads->closeCard();
    }
    seconds(1.0f);  // the replacement interstitial loads
    return shown;
  }

  /// Shows the rewarded ad the last request asked for and watches it to the end (or
  /// leaves it early).
  void watchRewarded(bool toTheEnd) {
    step();
    ASSERT_TRUE(ads->cardIsRewarded());
    seconds(toTheEnd ? ads->settings().rewardedSeconds + 0.1f : 1.0f);
    ASSERT_TRUE(ads->closeCard());
    step();  // the closed event, raised on the network's thread, reaches the service
  }

  eng::LocalAdNetwork* ads = nullptr;
  eng::RecordingAnalytics* events = nullptr;
  eng::LocalSocialSdk* social = nullptr;
};

TEST_F(AdsTest, StartUpInitialisesTheNetworkAndLoadsEachAdWithANonPersonalisedRequest) {
  openWithAds(2);
  EXPECT_TRUE(ads->pauseOnBackground());
  EXPECT_EQ(ads->requestConfiguration().tagForChildDirectedTreatment, -1);
  EXPECT_EQ(ads->requestConfiguration().testDeviceIds,
            (std::vector<std::string>{"SIMULATOR", game::advert::kTestDeviceId}));
  const std::string device = game::advert::kTestDeviceId;
  EXPECT_EQ(device.size(), 32u);
  EXPECT_EQ(device.find_first_not_of("0123456789ABCDEF"), std::string::npos) << device;
  // The banner twice (when ready, and with the others 2 s after init), then one each.
  std::vector<eng::LocalAdNetwork::Kind> kinds;
  for (const auto& l : ads->loads()) {
    kinds.push_back(l.kind);
    EXPECT_EQ(l.request.keywords, std::vector<std::string>{"game"});
    EXPECT_EQ(l.request.extras.at("npa"), "1");  // "idfa" is absent on the desktop
  }
  using K = eng::LocalAdNetwork::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Banner, K::Banner, K::Interstitial, K::Rewarded}));
  EXPECT_TRUE(ads->bannerShowing());
  EXPECT_EQ(social->activations(), 1);
  EXPECT_FALSE(social->advertiserTrackingEnabled());
  EXPECT_TRUE(eng::Log::get().contains("initialised ======="));
}

TEST_F(AdsTest, TheInterstitialWaitsForItsCooldown) {
  openWithAds(3);
  const float cooldown = service()->maxTimer;
  EXPECT_FALSE(levelChangeShowsCard(cooldown - 0.5f));
  EXPECT_TRUE(levelChangeShowsCard(cooldown));
  // Closing it restarted the cooldown: the next level change shows nothing.
  EXPECT_LT(service()->timer, 1.5f);
  EXPECT_FALSE(levelChangeShowsCard(service()->timer));
}

TEST_F(AdsTest, ARewardedCloseRestartsTheCooldownWhetherOrNotItEarned) {
  openWithAds(3);
  for (bool toTheEnd : {false, true}) {
    service()->timer = service()->maxTimer + 10.0f;
    gm()->showWeaponUnlockRV(2);
    watchRewarded(toTheEnd);
    EXPECT_LT(service()->timer, 0.1f) << "watched to the end: " << toTheEnd;
    seconds(1.0f);
    // Left early or granted, the used-up ad is replaced by a loaded one.
    EXPECT_TRUE(service()->rewardedAd->isLoaded()) << "watched to the end: " << toTheEnd;
    EXPECT_FALSE(levelChangeShowsCard(service()->timer));
  }
}

TEST_F(AdsTest, OnlyExactlyHideRestartsTheCooldown) {
  openWithAds(3);
  struct Case {
    const char* notice;
    bool resets;
  };
  for (const Case& c : {Case{"hide", true}, Case{"show", false}, Case{"", false},
                        Case{"Hide", false}, Case{"HIDE", false}, Case{"hide ", false}}) {
    service()->timer = 50.0f;
    service()->gameState(c.notice);
    EXPECT_EQ(service()->timer == 0.0f, c.resets) << "'" << c.notice << "'";
  }
}

TEST_F(AdsTest, NoInterstitialBelowTheStartLevelOrInAUaBuild) {
  openWithAds(1);
  EXPECT_FALSE(levelChangeShowsCard(1000.0f));  // level 1 < interstitial_start_level
  prefs->setInt("level", 4);
  levelChangeShowsCard(0.0f);  // now at level 4
  tunables().isUaBuild = true;
  EXPECT_FALSE(levelChangeShowsCard(1000.0f));
  EXPECT_TRUE(ads->bannerShowing());
  tunables().isUaBuild = false;
  EXPECT_TRUE(levelChangeShowsCard(1000.0f));
}

TEST_F(AdsTest, TwoRequestsBeforeTheRewardGrantOnlyTheLast) {
  // The revive is the grant a test can see: it closes the game-over panel and puts
  // time back on the clock.
  auto loseLevel = [&] {
    gm()->timer = 0.0f;
    state().gameStarted = false;
    gm()->gameOverPanel->setActive(true);
  };
  openWithAds(4);
  loseLevel();
  gm()->showExtraTimeRV(30);
  gm()->showWeaponUnlockRV(5);  // overwrites the pending revive
  EXPECT_EQ(service()->rewardedAdFor, "weaponUnlock");
  EXPECT_EQ(service()->rewardedIndex, 5);
  watchRewarded(true);
  seconds(0.5f);
  EXPECT_TRUE(gm()->gameOverPanel->activeSelf()) << "the first request was granted";
  EXPECT_FALSE(state().gameStarted);

  // The other way round the revive is granted, on the main thread, a frame after the
  // dispatcher starts the grant.
  seconds(1.0f);
  ASSERT_TRUE(service()->rewardedAd->isLoaded());
  gm()->showWeaponUnlockRV(5);
  gm()->showExtraTimeRV(30);
  step();
  ASSERT_TRUE(ads->cardIsRewarded());
  seconds(ads->settings().rewardedSeconds + 0.1f);
  EXPECT_FALSE(gm()->gameOverPanel->activeSelf());
  EXPECT_TRUE(state().gameStarted);
  EXPECT_EQ(gm()->timer, 30.0f);
  ads->closeCard();
}

TEST_F(AdsTest, ARewardWhoseTargetIsAbsentGrantsNothingAndTheAdStillReloads) {
  openWithAds(4);
  // Take every component these rewards land on out of the scene.
  for (auto* c : world->findObjectsOfType<game::AttackPanelScript>(true)) world->destroy(c);
  for (auto* c : world->findObjectsOfType<game::rewardMeter>(true)) world->destroy(c);
  for (auto* c : world->findObjectsOfType<game::CharacterSelectionPanel>(true)) world->destroy(c);
  step();
  for (const char* type :
       {"claimAttackPower", "moneyMultiplier", "characterUnlock", "Revive", ""}) {
    EXPECT_FALSE(game::grantReward(*world, type, 1, eng::Vec3(0.0f))) << type;
    const auto before = service()->rewardedAd;
    const size_t loads = ads->loads().size();
    service()->showRewardedAd(type, 1);
    watchRewarded(true);
    seconds(0.5f);
    EXPECT_NE(service()->rewardedAd, before) << type;
    ASSERT_EQ(ads->loads().size(), loads + 1) << type;
    EXPECT_EQ(ads->loads().back().kind, eng::LocalAdNetwork::Kind::Rewarded);
    seconds(0.5f);
    EXPECT_TRUE(service()->rewardedAd->isLoaded()) << type;
  }
}

// The coin rewards, asked for by the interface's own buttons and watched to the end,
// pay through the coin operations: the shop's coins, the meter's multiplier under the
// arrow, and the day's gift doubled.
TEST_F(AdsTest, WatchedRewardedAdsPayTheirCoins) {
  auto press = [&](eng::Object* button) {
    ASSERT_NE(button, nullptr);
    auto* b = button->getComponent<eng::Button>();
    ASSERT_TRUE(b && b->isActiveAndEnabled() && b->isInteractable()) << button->name();
    b->press();
  };
  auto watchAndLand = [&] {
    watchRewarded(true);
    seconds(2.0f);  // the grant, then the coins' flight
  };

  // The coin shop: shop_rv_coin_value coins.
  openWithAds(4);
  gm()->addCoinsRV();
  watchAndLand();
  EXPECT_EQ(gm()->COINS(), tunables().shop_rv_coin_value);

  // The meter's ad button on a won level with 16 of 40 s left (20 base coins).
  const int before = gm()->COINS();
  gm()->startGame();
  gm()->timer = 16.0f;
  gm()->levelComplete(0.0f);
  step(2 + 120);  // after the character progress bar
  eng::Object* meterObject = gm()->levelCompletePanel->find("RewardMeter");
  ASSERT_NE(meterObject, nullptr);
  auto* meter = meterObject->getComponent<game::rewardMeter>();
  step(20);
  press(meterObject->find("MultiplierButton"));
  EXPECT_EQ(service()->rewardedAdFor, "moneyMultiplier");
  const eng::Ref<game::gameManager> old(gm());
  watchRewarded(true);
  step(2);
  ASSERT_TRUE(meter->getReward) << "the grant did not reach the meter";
  const int multiplier = game::rewardMeter::zoneAt(meter->angle).multiplier;
  EXPECT_GE(multiplier, 2);
  seconds(1.5f);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->COINS(), before + 20 * multiplier);
}

class AdsOnDayOneTest : public AdsTest {
 protected:
  void configure(game::WorldBackends& b) override {
    AdsTest::configure(b);
    b.clock = std::make_unique<eng::FixedClock>(eng::LocalDateTime{2026, 3, 1, 9, 30, 0});
  }
};

TEST_F(AdsOnDayOneTest, TheDoubledDailyBonusPaysTwiceTheDaysGift) {
  openWithAds(4);  // install day: no gift yet
  gm()->restartGame();
  stepUntilReloaded();
  eng::Object* panel = gm()->dailyBonusPanel.get();
  ASSERT_TRUE(panel && panel->activeSelf()) << "no daily bonus on day 1";
  eng::Object* x2 = panel->find("ClaimX2");
  ASSERT_NE(x2, nullptr);
  x2->getComponent<eng::Button>()->press();
  EXPECT_EQ(service()->rewardedAdFor, "dailyBonus");
  watchRewarded(true);
  seconds(2.0f);
  EXPECT_EQ(gm()->COINS(), 2 * 125);  // day 1's gift, doubled
}

TEST_F(AdsTest, ARequestWithoutARewardedAdDoesNothingAndAUaBuildGrantsAtOnce) {
  prefs->setInt("level", 4);
  openGame();  // the ads are not loaded for 2 s
  ASSERT_FALSE(service()->rewardedAd);
  gm()->showWeaponUnlockRV(3);
  EXPECT_EQ(service()->rewardedAdFor, "");

  tunables().isUaBuild = true;
  state().gameStarted = false;
  gm()->timer = 0.0f;
  gm()->showExtraTimeRV(12);
  EXPECT_TRUE(state().gameStarted);  // the revive, with no ad in between
  EXPECT_EQ(service()->rewardedAdFor, "");
  step();
  EXPECT_FALSE(ads->cardOpen() || ads->cardPending());
}

TEST_F(AdsTest, TheServicesOutliveSceneLoadsAndALaterCopyRemovesItself) {
  openWithAds(2);
  eng::Ref<game::advert> first(service());
  eng::Ref<game::analytics> firstAnalytics(game::analyticsService(*world));
  gm()->restartGame();
  stepUntilReloaded();
  step();
  EXPECT_TRUE(first);
  EXPECT_EQ(service(), first.get());
  EXPECT_EQ(game::analyticsService(*world), firstAnalytics.get());
  EXPECT_EQ(world->findObjectsOfType<game::advert>(true).size(), 1u);
  EXPECT_EQ(world->findObjectsOfType<game::analytics>(true).size(), 1u);
  EXPECT_EQ(ads->initializeCalls(), 1);
}

TEST_F(AdsTest, ProgressionNamesHaveAtLeastTwoDigits) {
  EXPECT_EQ(game::analytics::progressionName(1), "Level_01");
  EXPECT_EQ(game::analytics::progressionName(7), "Level_07");
  EXPECT_EQ(game::analytics::progressionName(10), "Level_10");
  EXPECT_EQ(game::analytics::progressionName(123), "Level_123");
}

TEST_F(AdsTest, ProgressionEventsAreSentOnlyOnceTrackingIsOn) {
  openWithAds(7);
  game::analytics* a = game::analyticsService(*world);
  ASSERT_NE(a, nullptr);
  a->levelStarted(7);
  a->levelFinished(7);
  a->levelFailed(7);
  ASSERT_EQ(events->events().size(), 3u);
  EXPECT_EQ(events->events()[0].status, eng::ProgressionStatus::Start);
  EXPECT_EQ(events->events()[1].status, eng::ProgressionStatus::Complete);
  EXPECT_EQ(events->events()[2].status, eng::ProgressionStatus::Fail);
  for (const auto& e : events->events()) EXPECT_EQ(e.progression, "Level_07");

  a->tracking = false;
  a->levelStarted(8);
  EXPECT_EQ(events->events().size(), 3u);
}

TEST_F(AdsTest, TheConsentAnswerIsStoredAndEverythingInitialisesAgain) {
  openWithAds(2);
  game::analytics* a = game::analyticsService(*world);
  auto& progress = game::SavedProgress::of(*world);
  struct Case {
    int status;
    const char* line;
    bool authorised;
  };
  for (const Case& c :
       {Case{0, "AuthorizationStatus: NOT_DETERMINED", false},
        Case{1, "AuthorizationStatus: RESTRICTED", false},
        Case{2, "AuthorizationStatus: DENIED", false}, Case{3, "approved ====", true}}) {
    eng::Log::get().clear();
    const int inits = ads->initializeCalls();
    a->OnAuthorizationRequestDone(c.status);
    EXPECT_TRUE(eng::Log::get().contains(c.line)) << c.status;
    EXPECT_TRUE(eng::Log::get().contains("IDFA: ")) << c.status;
    EXPECT_TRUE(prefs->hasKey("idfa")) << c.status;
    EXPECT_EQ(progress.get(game::prefs::kIdfa), c.authorised) << c.status;
    EXPECT_EQ(ads->initializeCalls(), inits + 1) << c.status;
    seconds(2.5f);  // the new loads carry the answer
    EXPECT_EQ(ads->loads().back().request.extras.at("npa"), c.authorised ? "0" : "1");
  }
  // Another value stores nothing but still initialises again.
  eng::Log::get().clear();
  const int inits = ads->initializeCalls();
  a->OnAuthorizationRequestDone(7);
  EXPECT_FALSE(eng::Log::get().contains("AuthorizationStatus"));
  EXPECT_TRUE(progress.get(game::prefs::kIdfa));
  EXPECT_EQ(ads->initializeCalls(), inits + 1);
}

class ConsentAtStartTest : public AdsTest {
 protected:
  void configure(game::WorldBackends& b) override {
    AdsTest::configure(b);
    b.sdk.consent = std::make_unique<eng::LocalTrackingConsent>(3);
  }
};

TEST_F(ConsentAtStartTest, AnAnswerFromThePlatformReachesTheHandler) {
  openGame();
  seconds(3.0f);
  EXPECT_TRUE(eng::Log::get().contains("approved ===="));
  EXPECT_TRUE(game::SavedProgress::of(*world).get(game::prefs::kIdfa));
  EXPECT_EQ(ads->loads().back().request.extras.at("npa"), "0");
}

// ---- The network's thread ---------------------------------------------------------------
// The network raises its events on its own thread while the game plays on; these put a
// scene reload, a close or the end of the world between an event and its arrival.

// The level loop reloads the scene while a coin reward is on its way: posted and not yet
// raised, or handed to the main thread and waiting its frame. The coins reach the new
// scene, once.
TEST_F(AdsTest, ARewardOnItsWayWhenTheLevelLoopReloadsTheScenePaysTheNewScene) {
  enum class ReloadWhile { Raising, GrantWaiting };
  for (ReloadWhile when : {ReloadWhile::Raising, ReloadWhile::GrantWaiting}) {
    SCOPED_TRACE(when == ReloadWhile::Raising ? "raising" : "grant waiting");
    makeWorld();
    openWithAds(4);
    // Far longer than a frame: the reward is still on the network's thread below.
    ads->settings().eventDelayMin = ads->settings().eventDelayMax = 0.25f;
    const int before = gm()->COINS();
    gm()->addCoinsRV();
    step();
    ASSERT_TRUE(ads->cardIsRewarded());
    for (int i = 0; i < 2000 && ads->rewardsEarned() == 0; ++i) step();
    ASSERT_EQ(ads->rewardsEarned(), 1);
    ASSERT_GE(ads->eventsInFlight(), 1);
    if (when == ReloadWhile::GrantWaiting) step();  // the grant starts, a frame from paying
    const eng::Ref<game::gameManager> old(gm());
    service()->timer = 0.0f;  // no interstitial on the way out
    gm()->restartGame();
    stepUntilReloaded();
    ASSERT_FALSE(old);
    ASSERT_NE(gm(), nullptr);
    ASSERT_TRUE(ads->closeCard());
    seconds(2.5f);  // the coins fly into the new scene's counter
    EXPECT_EQ(gm()->COINS(), before + tunables().shop_rv_coin_value);
    EXPECT_TRUE(service()->rewardedAd && service()->rewardedAd->isLoaded());
  }
}

// The world goes with the reward and the closed event still on the network's thread:
// nothing is raised into the freed game, and the ads the events held are freed with it.
TEST_F(AdsTest, TheWorldGoesWithARewardOnItsWay) {
  openWithAds(4);
  ads->settings().eventDelayMin = ads->settings().eventDelayMax = 0.25f;
  gm()->addCoinsRV();
  step();
  for (int i = 0; i < 2000 && ads->rewardsEarned() == 0; ++i) step();
  ASSERT_TRUE(ads->closeCard());
  ASSERT_GE(ads->eventsInFlight(), 2);
  const std::weak_ptr<eng::RewardedAd> shown = service()->rewardedAd;
  const eng::Ref<game::advert> live(service());
  world.reset();
  EXPECT_TRUE(shown.expired());
  EXPECT_FALSE(live);
}

// Without waiting at frame boundaries, as a player's run goes: the events arrive at
// whatever frame their raise falls before. Closed at moments around the replacement's
// load (before its event, while it is on its way, after), the interstitial leaves one
// interstitial, loaded; a rewarded ad watched and closed at once pays once and leaves
// one rewarded ad, loaded.
class AdsAsPlayedTest : public AdsTest {
 protected:
  AdsAsPlayedTest() { settleAdEvents = false; }

  /// Frames with a little real time between them, until `done` (at most 5 s of frames).
  template <class F>
  bool playUntil(F done) {
    for (int i = 0; i < 300; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      step();
    }
    return done();
  }
  /// Every event raised and what it handed on run.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ads->awaitEvents();
      step();
    }
  }
};

TEST_F(AdsAsPlayedTest, TheServiceKeepsOneLoadedAdOfEachKindWhateverTheEventsTiming) {
  prefs->setInt("level", 4);
  openGame();
  seconds(3.0f);
  settle();
  ASSERT_TRUE(service()->interstitialAd && service()->interstitialAd->isLoaded());
  ads->settings().interstitialSeconds = 0.2f;  // closable before the replacement loads
  for (int late = 0; late < 8; ++late) {
    SCOPED_TRACE(late);
    service()->timer = service()->maxTimer;
    service()->ShowInterstitialAd();
    const std::shared_ptr<eng::InterstitialAd> replacement = service()->interstitialAd;
    ASSERT_TRUE(playUntil([&] { return ads->closeAvailable(); }));
    for (int i = 0; i < late; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      step();
    }
    ASSERT_TRUE(ads->closeCard());
    ASSERT_TRUE(playUntil([&] { return service()->interstitialAd != replacement; }))
        << "the closed event never reached the service";
    EXPECT_TRUE(playUntil([&] { return service()->interstitialAd->isLoaded(); }));
    settle();
    EXPECT_FALSE(replacement->isLoaded()) << "a destroyed interstitial loaded";
    EXPECT_LT(service()->timer, 1.0f);
    EXPECT_FALSE(ads->cardOpen() || ads->cardPending());
  }

  ads->settings().rewardedSeconds = 0.5f;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(service()->rewardedAd->isLoaded());
    const std::shared_ptr<eng::RewardedAd> shown = service()->rewardedAd;
    const int coins = gm()->COINS();
    const size_t loads = ads->loads().size();
    gm()->addCoinsRV();
    ASSERT_TRUE(playUntil([&] { return ads->cardIsRewarded() && ads->rewardsEarned() > round; }));
    ASSERT_TRUE(ads->closeCard());  // at once: earned and closed are on their way together
    ASSERT_TRUE(playUntil([&] { return service()->rewardedAd != shown; }));
    EXPECT_TRUE(playUntil([&] { return service()->rewardedAd->isLoaded(); }));
    seconds(2.5f);  // the coins land
    settle();
    EXPECT_EQ(gm()->COINS(), coins + tunables().shop_rv_coin_value);
    EXPECT_EQ(ads->loads().size(), loads + 1) << "one replacement, whatever came first";
  }
}

}  // namespace
