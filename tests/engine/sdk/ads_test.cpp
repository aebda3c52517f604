#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class LocalAdsTest : public ::testing::Test {
 protected:
  void SetUp() override { build({}); }

  void build(eng::LocalAdSettings settings) {
    world = std::make_unique<eng::World>();
    input = world->emplace<eng::Input>();
    ui = world->emplace<eng::UiSystem>();
    ui->setScreenSize({540.0f, 960.0f});
    eng::SdkBackends b;
    auto net = std::make_unique<eng::LocalAdNetwork>(settings);
    ads = net.get();
    b.ads = std::move(net);
    sdks = eng::installSdks(*world, std::move(b));
  }

  void seconds(float s) { world->run(static_cast<int>(s / kFrame + 0.5f), kFrame); }

  void pointer(eng::InputEvent::Type type, eng::Vec2 at) {
    eng::InputEvent e;
    e.type = type;
    e.position = at;
    input->push(e);
  }

  void tap(eng::Vec2 at) {
    pointer(eng::InputEvent::Type::PointerDown, at);
    pointer(eng::InputEvent::Type::PointerUp, at);
    world->step(kFrame);
  }

  std::shared_ptr<eng::InterstitialAd> loadedInterstitial() {
    auto ad = ads->createInterstitial("unit-i");
    ad->loadAd(eng::AdRequestBuilder().addKeyword("game").build());
    seconds(ads->settings().loadSeconds + 0.1f);
    return ad;
  }

  std::unique_ptr<eng::World> world;
  eng::Input* input = nullptr;
  eng::UiSystem* ui = nullptr;
  eng::LocalAdNetwork* ads = nullptr;
  eng::Sdks* sdks = nullptr;
};

TEST_F(LocalAdsTest, LoadsFinishAfterTheDelayAndRecordTheirRequest) {
  auto ad = ads->createRewarded("unit-r");
  ad->loadAd(eng::AdRequestBuilder().addKeyword("game").addExtra("npa", "1").build());
  seconds(ads->settings().loadSeconds * 0.5f);
  EXPECT_FALSE(ad->isLoaded());
  seconds(ads->settings().loadSeconds);
  EXPECT_TRUE(ad->isLoaded());
  ASSERT_EQ(ads->loads().size(), 1u);
  EXPECT_EQ(ads->loads()[0].unitId, "unit-r");
  EXPECT_EQ(ads->loads()[0].request.extras.at("npa"), "1");

  ad->destroy();
  EXPECT_FALSE(ad->isLoaded());
}

TEST_F(LocalAdsTest, FailedLoadsStayUnloaded) {
  eng::LocalAdSettings s;
  s.failLoads = true;
  build(s);
  auto ad = loadedInterstitial();
  EXPECT_FALSE(ad->isLoaded());
  ad->show();
  seconds(0.1f);
  EXPECT_FALSE(ads->cardOpen());

  // A seeded failure rate gives the same pattern for the same seed.
  auto pattern = [&](int seed) {
    eng::LocalAdSettings r;
    r.failureRate = 0.5f;
    r.failureSeed = seed;
    build(r);
    std::vector<std::shared_ptr<eng::BannerView>> banners;
    for (int i = 0; i < 40; ++i) {
      banners.push_back(ads->createBanner("b", eng::AdSize::SmartBanner, eng::AdPosition::Bottom));
      banners.back()->loadAd({});
    }
    seconds(r.loadSeconds + 0.1f);
    std::vector<bool> out;
    for (auto& b : banners) out.push_back(b->isLoaded());
    return out;
  };
  const auto a = pattern(7);
  EXPECT_EQ(a, pattern(7));
  const auto loaded = std::count(a.begin(), a.end(), true);
  EXPECT_GT(loaded, 5);
  EXPECT_LT(loaded, 35);
}

TEST_F(LocalAdsTest, AnInterstitialCanBeClosedOnlyAfterItsCountdown) {
  auto ad = loadedInterstitial();
  int closed = 0;
  ad->onAdClosed.addListener([&] { ++closed; });
  ads->setAppPauseOnBackground(true);
  ad->show();
  EXPECT_FALSE(ad->isLoaded());  // a shown ad is used up
  world->step(kFrame);
  ASSERT_TRUE(ads->cardOpen());
  EXPECT_TRUE(world->time().paused);
  EXPECT_FALSE(ads->closeAvailable());
  EXPECT_FALSE(ads->closeCard());
  EXPECT_NE(world->find("AdCard"), nullptr);

  seconds(ads->settings().interstitialSeconds + 0.1f);
  ASSERT_TRUE(ads->closeAvailable());
  const auto target = ads->closeTarget();
  ASSERT_TRUE(target.has_value());
  tap(target->center());  // the close control, through the pointer
  EXPECT_FALSE(ads->cardOpen());
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(world->time().paused);
  world->step(kFrame);
  EXPECT_EQ(world->find("AdCard"), nullptr);
}

TEST_F(LocalAdsTest, ARewardedAdEarnsOnlyWhenWatchedToTheEndOnAWorkerThread) {
  auto watch = [&](float forSeconds, int& earned, std::thread::id& on) {
    auto ad = ads->createRewarded("unit-r");
    ad->onUserEarnedReward.addListener([&](const eng::AdReward&) {
      ++earned;
      on = std::this_thread::get_id();
    });
    int closed = 0;
    ad->onAdClosed.addListener([&] { ++closed; });
    ad->loadAd({});
    seconds(ads->settings().loadSeconds + 0.1f);
    ad->show();
    world->step(kFrame);
    EXPECT_TRUE(ads->cardIsRewarded());
    EXPECT_TRUE(ads->closeAvailable());  // a rewarded ad can be left at any time
    seconds(forSeconds);
    EXPECT_TRUE(ads->closeCard());
    EXPECT_EQ(closed, 1);
  };
  int early = 0, full = 0;
  std::thread::id earlyOn, fullOn;
  watch(ads->settings().rewardedSeconds - 1.0f, early, earlyOn);
  EXPECT_EQ(early, 0);
  watch(ads->settings().rewardedSeconds + 0.1f, full, fullOn);
  EXPECT_EQ(full, 1);
  EXPECT_NE(fullOn, std::this_thread::get_id());
  EXPECT_EQ(ads->rewardsEarned(), 1);
}

TEST_F(LocalAdsTest, ACardWaitsForTheFingerToLift) {
  auto ad = loadedInterstitial();
  pointer(eng::InputEvent::Type::PointerDown, {100.0f, 100.0f});
  world->step(kFrame);
  ad->show();
  seconds(1.0f);
  EXPECT_FALSE(ads->cardOpen());
  EXPECT_TRUE(ads->cardPending());
  pointer(eng::InputEvent::Type::PointerUp, {100.0f, 100.0f});
  world->step(kFrame);
  world->step(kFrame);
  EXPECT_TRUE(ads->cardOpen());
}

TEST_F(LocalAdsTest, ADestroyedAdStillFinishesItsShow) {
  auto ad = loadedInterstitial();
  int closed = 0;
  ad->onAdClosed.addListener([&] { ++closed; });
  ad->show();
  ad->destroy();
  ad.reset();  // the owner lets go at once, as the ad service does
  seconds(ads->settings().interstitialSeconds + 0.2f);
  ASSERT_TRUE(ads->cardOpen());
  EXPECT_TRUE(ads->closeCard());
  EXPECT_EQ(closed, 1);
}

TEST_F(LocalAdsTest, ABannerFillsTheSlotTheAppReservedAndNothingOfTheAppMoves) {
  // An app's interface: a bottom-anchored button on a full-window canvas, above the
  // banner's slot from the first frame.
  const float slot = ads->bannerSlotHeight(eng::AdSize::SmartBanner);
  EXPECT_NEAR(slot, 960.0f * ads->settings().bannerShare, 0.5f);
  world->get<eng::UiSystem>()->setReservedBottom(slot);
  eng::Object* app = world->createObject("App");
  app->addComponent<eng::Canvas>();
  eng::Object* button = world->createObject("BottomButton", app);
  auto* rt = button->addComponent<eng::RectTransform>();
  rt->set(eng::Vec2(0.5f, 0.0f), eng::Vec2(0.5f, 0.0f), eng::Vec2(0.5f, 0.0f), eng::Vec2(0.0f),
          eng::Vec2(200.0f, 100.0f));
  auto bottomOf = [&] { return rt->screenRect().max.y; };  // window pixels, y down
  world->step(kFrame);
  EXPECT_EQ(ads->bannerHeight(), 0.0f);
  EXPECT_EQ(world->find("AdBanner"), nullptr);
  EXPECT_NEAR(bottomOf(), 960.0f - slot, 0.5f);

  auto banner = ads->createBanner("b", eng::AdSize::SmartBanner, eng::AdPosition::Bottom);
  banner->loadAd({});
  seconds(ads->settings().loadSeconds + 0.1f);
  EXPECT_TRUE(ads->bannerShowing());
  EXPECT_EQ(ads->bannerHeight(), slot);
  eng::Object* drawn = world->find("AdBanner");
  ASSERT_NE(drawn, nullptr);
  EXPECT_NEAR(bottomOf(), 960.0f - slot, 0.5f) << "the button stays where it was";
  const eng::Rect stripRect =
      drawn->find("Strip")->getComponent<eng::RectTransform>()->screenRect();
  EXPECT_NEAR(stripRect.max.y, 960.0f, 0.5f);
  EXPECT_NEAR(stripRect.min.y, 960.0f - slot, 1.0f) << "the strip fills the slot";

  banner->destroy();
  world->step(kFrame);
  world->step(kFrame);
  EXPECT_FALSE(ads->bannerShowing());
  EXPECT_EQ(world->find("AdBanner"), nullptr);
  EXPECT_NEAR(bottomOf(), 960.0f - slot, 0.5f) << "nor when the banner goes";
}

TEST_F(LocalAdsTest, InitCompletesOffTheMainThreadAndTheExecutorRunsOnIt) {
  std::thread::id initOn, executedOn;
  ads->initialize([&](const eng::InitializationStatus&) {
    initOn = std::this_thread::get_id();
    ads->executeOnNextFrame([&] { executedOn = std::this_thread::get_id(); });
  });
  seconds(ads->settings().initSeconds + 0.1f);
  EXPECT_NE(initOn, std::thread::id());
  EXPECT_NE(initOn, std::this_thread::get_id());
  EXPECT_EQ(executedOn, std::this_thread::get_id());
}

}  // namespace
