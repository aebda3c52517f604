/*
 * Runs the local ad network inside an eng::World stepped at a fixed frame time and checks what a
 * game would see: loads, full-screen cards, rewards, the banner strip and the thread on which
 * events arrive. An ad request ripens as frames pass; the network then posts an event, its own
 * thread raises the ad's listeners, and listeners that need the main thread hand work to the
 * dispatcher, which runs it in a later frame. The fixture makes frames settle, so results do not
 * depend on real delays, except in the last test, which turns this off. Building again replaces
 * the world and everything in it, so ads and dispatchers must be fetched anew afterwards. A local
 * that a listener writes through a reference must outlive the events still in flight.
 */
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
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

  // Replaces the whole world, so a test can call it again for other settings after SetUp has built
  // the default one. The settings are taken by value and settleEachFrame is overwritten here, so a
  // caller cannot turn settling off through the argument; that has to be done on ads->settings()
  // afterwards.
  void build(eng::LocalAdSettings settings) {
    settings.settleEachFrame = true;
    world.reset();  // its network's thread stops before the next one starts
    world = std::make_unique<eng::World>();
    input = world->emplace<eng::Input>();
    ui = world->emplace<eng::UiSystem>();
    ui->setScreenSize({540.0f, 960.0f});
    eng::SdkBackends b;
    auto net = std::make_unique<eng::LocalAdNetwork>(settings);
    // The raw pointer is taken before the move, because net is null once the backends own the
    // network.
    ads = net.get();
    b.ads = std::move(net);
    sdks = eng::installSdks(*world, std::move(b));
  }

  // Rounds to the nearest whole frame: 0.1 s is 0.1 * 60 + 0.5 = 6.5, cut to 6 frames. Without the
  // half, a quotient just under 6 would be cut to 5.
  void seconds(float s) { world->run(static_cast<int>(s / kFrame + 0.5f), kFrame); }

  void pointer(eng::InputEvent::Type type, eng::Vec2 at) {
    eng::InputEvent e;
    e.type = type;
    e.position = at;
    input->push(e);
  }

  // Press and release are both queued before the single step, so the whole tap falls into one
  // frame.
  void tap(eng::Vec2 at) {
    pointer(eng::InputEvent::Type::PointerDown, at);
    pointer(eng::InputEvent::Type::PointerUp, at);
    world->step(kFrame);
  }

  // Waits out the load delay plus six frames but does not check the outcome: with failLoads set,
  // the ad comes back unloaded, which FailedLoadsStayUnloaded relies on.
  std::shared_ptr<eng::InterstitialAd> loadedInterstitial() {
    auto ad = ads->createInterstitial("unit-i");
    ad->loadAd(eng::AdRequestBuilder().addKeyword("game").build());
    seconds(ads->settings().loadSeconds + 0.1f);
    return ad;
  }

  // Owns what the raw pointers below refer to. They dangle after world.reset() until build()
  // assigns them again.
  std::unique_ptr<eng::World> world;
  eng::Input* input = nullptr;
  eng::UiSystem* ui = nullptr;
  eng::LocalAdNetwork* ads = nullptr;
  eng::Sdks* sdks = nullptr;
};

TEST_F(LocalAdsTest, LoadsFinishAfterTheDelayAndRecordTheirRequest) {
  auto ad = ads->createRewarded("unit-r");
  ad->loadAd(eng::AdRequestBuilder().addKeyword("game").addExtra("npa", "1").build());
  // Half the delay must not be enough; the full delay added next brings the total to one and a
  // half times loadSeconds.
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
  // Showing an ad that never loaded must do nothing: no card opens in the six frames that follow.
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
  // At a rate of one half about 20 of the 40 loads should succeed. The bounds, 6 to 34, are wide
  // on purpose: they only rule out a rate that is ignored or applied to nearly every load.
  const auto loaded = std::count(a.begin(), a.end(), true);
  EXPECT_GT(loaded, 5);
  EXPECT_LT(loaded, 35);
}

TEST_F(LocalAdsTest, AnInterstitialCanBeClosedOnlyAfterItsCountdown) {
  auto ad = loadedInterstitial();
  int closed = 0;
  ad->onAdClosed.addListener([&] { ++closed; });
  // With this on, the world's time is paused while the card is up. The card's countdown has to go
  // on regardless, or the close control would never become available below.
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
  // The closed event is raised on another thread, so the plain counter is read only after the
  // wait.
  ads->awaitEvents();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(world->time().paused);
  // The card counts as closed at once, but its object is only required to be gone one frame later.
  world->step(kFrame);
  EXPECT_EQ(world->find("AdCard"), nullptr);
}

TEST_F(LocalAdsTest, ARewardedAdEarnsOnlyWhenWatchedToTheEndOnAWorkerThread) {
  // Plays one rewarded ad from load to close, leaving it after about forSeconds, and reports
  // through the two references how often the reward came and on which thread.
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
    ads->awaitEvents();  // the listeners capture this frame's locals
    EXPECT_EQ(closed, 1);
  };
  int early = 0, full = 0;
  std::thread::id earlyOn, fullOn;
  // One second short of the end: the card closes normally and onAdClosed still comes, but no
  // reward does.
  watch(ads->settings().rewardedSeconds - 1.0f, early, earlyOn);
  EXPECT_EQ(early, 0);
  watch(ads->settings().rewardedSeconds + 0.1f, full, fullOn);
  EXPECT_EQ(full, 1);
  // An id that was never written would also differ from this thread's, so this check means
  // something only together with full == 1 above.
  EXPECT_NE(fullOn, std::this_thread::get_id());
  // Both ads ran on the same network, so the total of one also confirms that the early exit added
  // nothing.
  EXPECT_EQ(ads->rewardsEarned(), 1);
}

TEST_F(LocalAdsTest, ACardWaitsForTheFingerToLift) {
  auto ad = loadedInterstitial();
  // The press is stepped before show(), so the finger is already down when the card is asked for.
  pointer(eng::InputEvent::Type::PointerDown, {100.0f, 100.0f});
  world->step(kFrame);
  ad->show();
  seconds(1.0f);
  EXPECT_FALSE(ads->cardOpen());
  // The show request is kept, not dropped: after 60 frames with the finger down it is still
  // pending, and the release lets it through within two frames.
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
  // No frame runs between show() and destroy(), so the request has to survive on the network's
  // side, listeners included. This differs from a load event in flight, which destroy() cancels.
  ad->destroy();
  ad.reset();  // the owner lets go at once, as the ad service does
  seconds(ads->settings().interstitialSeconds + 0.2f);
  ASSERT_TRUE(ads->cardOpen());
  EXPECT_TRUE(ads->closeCard());
  ads->awaitEvents();
  EXPECT_EQ(closed, 1);
}

TEST_F(LocalAdsTest, ABannerFillsTheSlotTheAppReservedAndNothingOfTheAppMoves) {
  // An app's interface: a bottom-anchored button on a full-window canvas, above the
  // banner's slot from the first frame.
  const float slot = ads->bannerSlotHeight(eng::AdSize::SmartBanner);
  EXPECT_NEAR(slot, 960.0f * ads->settings().bannerShare, 0.5f);
  // The app reserves the slot before any banner exists; that is why its layout has nothing to
  // adjust when one appears or leaves.
  world->get<eng::UiSystem>()->setReservedBottom(slot);
  eng::Object* app = world->createObject("App");
  app->addComponent<eng::Canvas>();
  eng::Object* button = world->createObject("BottomButton", app);
  auto* rt = button->addComponent<eng::RectTransform>();
  rt->set(eng::Vec2(0.5f, 0.0f), eng::Vec2(0.5f, 0.0f), eng::Vec2(0.5f, 0.0f), eng::Vec2(0.0f),
          eng::Vec2(200.0f, 100.0f));
  // As y grows downwards, max.y is the button's lower edge. If bannerShare were 0.1, the slot
  // would be 96 pixels and this edge would sit at 960 - 96 = 864 throughout.
  auto bottomOf = [&] { return rt->screenRect().max.y; };  // window pixels, y down
  world->step(kFrame);
  // bannerHeight() is what is on screen now, bannerSlotHeight() what a banner would take; the two
  // agree only once the banner shows.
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
  // The margin of six frames leaves room for the callback to be raised and for the work it queues
  // to run a frame later.
  seconds(ads->settings().initSeconds + 0.1f);
  // A default id stands for no thread, so this proves the callback ran before the next line
  // compares threads.
  EXPECT_NE(initOn, std::thread::id());
  EXPECT_NE(initOn, std::this_thread::get_id());
  EXPECT_EQ(executedOn, std::this_thread::get_id());
}

// ---- The network's thread ---------------------------------------------------------------

// Steps one frame at a time until the network has posted an event (at most `frames`).
bool stepUntilPosted(eng::World& world, eng::LocalAdNetwork& ads, int frames = 600) {
  for (int i = 0; i < frames; ++i) {
    world.step(kFrame);
    // Checked straight after the step, while the event is still waiting out its delay. Callers
    // therefore set a delay that is long next to a frame; with a very short one the event could be
    // raised before it is seen here.
    if (ads.eventsInFlight() > 0) return true;
  }
  return false;
}

// Each event's listener hands work to the main thread, as the game's do. Whatever the
// delays, the work runs on the same frame: the frame after the event's moment.
TEST_F(LocalAdsTest, EveryEventIsRaisedOnTheNetworksThreadAndItsWorkRunsOnTheNextFrame) {
  struct Seen {
    // Stays -1 unless the handed-on work ran, so the later check for a frame above 0 also catches
    // an entry that was never filled in.
    int64_t frame = -1;
    bool offMain = false;
    bool loadedThen = false;
  };
  // Plays the same script under the given range of delays and returns, for each event, the frame
  // in which its work ran.
  auto play = [&](float delayMin, float delayMax) {
    eng::LocalAdSettings s;
    s.eventDelayMin = delayMin;
    s.eventDelayMax = delayMax;
    build(s);
    eng::MainThreadDispatcher& main = sdks->dispatcher();
    const std::thread::id mainId = std::this_thread::get_id();
    std::map<std::string, Seen> seen;  // written by the handed-on work only
    // Runs on whichever thread raised the event, so offMain is measured here, while the frame
    // number and the ad's state are read later, inside the queued work. The copied pointer keeps
    // the ad alive until then.
    auto handOn = [&](std::string name, std::shared_ptr<eng::Ad> ad) {
      const bool offMain = std::this_thread::get_id() != mainId;
      main.enqueue([&, name, offMain, ad] {
        seen[name] = {world->time().frameCount, offMain, ad && ad->isLoaded()};
      });
    };
    ads->initialize([&](const eng::InitializationStatus&) { handOn("init", nullptr); });
    std::shared_ptr<eng::RewardedAd> rewarded = ads->createRewarded("r");
    std::shared_ptr<eng::InterstitialAd> failing = ads->createInterstitial("i");
    // The listener captures the pointer by reference. A copy would be stored inside the very ad it
    // owns and keep that ad alive.
    rewarded->onAdLoaded.addListener([&] { handOn("loaded", rewarded); });
    rewarded->onUserEarnedReward.addListener(
        [&](const eng::AdReward&) { handOn("earned", nullptr); });
    rewarded->onAdClosed.addListener([&] { handOn("closed", nullptr); });
    failing->onAdFailedToLoad.addListener([&](const std::string&) { handOn("failed", failing); });
    rewarded->loadAd({});
    seconds(0.4f);
    // Switched after the rewarded ad's request and before the next one, so a single run yields
    // both a loaded and a failed event.
    ads->settings().failLoads = true;
    failing->loadAd({});
    seconds(ads->settings().loadSeconds + 0.1f);
    rewarded->show();
    seconds(ads->settings().rewardedSeconds + 0.2f);
    EXPECT_TRUE(ads->closeCard());
    // The queued work writes to seen, a local of this call, so it gets six more frames to run
    // before seen is returned.
    seconds(0.1f);
    ads->awaitEvents();
    return seen;
  };
  // The two ranges do not overlap, and the longest delay, 50 ms, spans three frames of 16.7 ms.
  // Equal frame numbers therefore show that the delay has no influence.
  const auto quick = play(0.0f, 0.001f);
  const auto slow = play(0.02f, 0.05f);
  for (const char* name : {"init", "loaded", "failed", "earned", "closed"}) {
    ASSERT_TRUE(quick.count(name) && slow.count(name)) << name << " never arrived";
    EXPECT_TRUE(quick.at(name).offMain && slow.at(name).offMain) << name;
    EXPECT_GT(quick.at(name).frame, 0) << name;
    EXPECT_EQ(quick.at(name).frame, slow.at(name).frame) << name;
  }
  EXPECT_TRUE(slow.at("loaded").loadedThen) << "the state lags behind the event";
  EXPECT_FALSE(slow.at("failed").loadedThen);
}

// An ad whose load event is on its way: destroyed, loaded again or let go by its owner
// before the network's thread raises it.
TEST_F(LocalAdsTest, WhatHappensToAnAdWhileItsLoadEventIsInFlight) {
  enum class Then { Destroyed, LoadedAgain, Dropped };
  for (Then then : {Then::Destroyed, Then::LoadedAgain, Then::Dropped}) {
    SCOPED_TRACE(static_cast<int>(then));
    eng::LocalAdSettings s;
    s.eventDelayMin = s.eventDelayMax = 0.3f;  // far longer than a frame here
    build(s);
    // Shared with the listener and atomic, because the network's thread may raise the event after
    // the test has let go of the ad.
    auto loadedRaised = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<eng::InterstitialAd> ad = ads->createInterstitial("i");
    ad->onAdLoaded.addListener([loadedRaised] { ++*loadedRaised; });
    ad->loadAd({});
    ASSERT_TRUE(stepUntilPosted(*world, *ads));
    ASSERT_EQ(ads->eventsInFlight(), 1);
    std::weak_ptr<eng::InterstitialAd> weak = ad;
    switch (then) {
      case Then::Destroyed:
        ad->destroy();
        break;
      case Then::LoadedAgain:
        // The event in flight now belongs to a superseded request: it must not mark the ad as
        // loaded, and only the second request's event may count.
        ad->loadAd({});
        break;
      case Then::Dropped:
        ad.reset();
        EXPECT_FALSE(weak.expired()) << "the event holds its ad";
        break;
    }
    ads->awaitEvents();
    world->step(kFrame);
    switch (then) {
      case Then::Destroyed:
        EXPECT_EQ(*loadedRaised, 0);
        EXPECT_FALSE(ad->isLoaded());
        // Waits out another full load delay to show that the destroyed ad does not become loaded
        // late.
        seconds(ads->settings().loadSeconds + 0.1f);
        EXPECT_FALSE(ad->isLoaded());
        break;
      case Then::LoadedAgain:
        EXPECT_EQ(*loadedRaised, 0) << "the first load's event counted";
        EXPECT_FALSE(ad->isLoaded());
        seconds(ads->settings().loadSeconds + 0.1f);
        ads->awaitEvents();
        world->step(kFrame);
        EXPECT_TRUE(ad->isLoaded());
        EXPECT_EQ(*loadedRaised, 1);
        break;
      case Then::Dropped:
        EXPECT_EQ(*loadedRaised, 1);
        EXPECT_TRUE(weak.expired()) << "let go once raised, on the main thread";
        break;
    }
  }
}

// The world goes while events wait or while one is being raised: nothing is raised
// after, what the events held is freed, and the raise in progress still finds the
// dispatcher it hands its work to.
TEST_F(LocalAdsTest, TheWorldGoesWithEventsPending) {
  eng::LocalAdSettings s;
  s.eventDelayMin = s.eventDelayMax = 0.2f;
  s.rewardedSeconds = 1.0f;
  build(s);
  auto earned = std::make_shared<std::atomic<int>>(0);
  auto closed = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<eng::RewardedAd> ad = ads->createRewarded("r");
  ad->onUserEarnedReward.addListener([earned](const eng::AdReward&) { ++*earned; });
  ad->onAdClosed.addListener([closed] { ++*closed; });
  ad->loadAd({});
  seconds(ads->settings().loadSeconds + 0.5f);
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  while (ads->rewardsEarned() == 0) world->step(kFrame);
  // Closed right after the frame that counted the reward, so the earned and closed events are both
  // still waiting out their 0.2 s. rewardsEarned() goes up before the listener hears of it.
  ASSERT_TRUE(ads->closeCard());
  EXPECT_EQ(ads->eventsInFlight(), 2);
  std::weak_ptr<eng::RewardedAd> weak = ad;
  // With the test's own pointer gone, the weak pointer shows whether tearing down the world also
  // releases what the pending events held.
  ad.reset();
  world.reset();
  EXPECT_EQ(*earned, 0);
  EXPECT_EQ(*closed, 0);
  EXPECT_TRUE(weak.expired());

  // A listener still running when the world goes.
  build({});
  eng::MainThreadDispatcher* main = &sdks->dispatcher();
  auto inside = std::make_shared<std::atomic<bool>>(false);
  auto handedOn = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<eng::BannerView> banner =
      ads->createBanner("b", eng::AdSize::SmartBanner, eng::AdPosition::Bottom);
  banner->onAdLoaded.addListener([main, inside, handedOn] {
    inside->store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    main->enqueue([] {});
    handedOn->store(true);
  });
  banner->loadAd({});
  while (!inside->load()) world->step(kFrame);
  banner.reset();
  world.reset();  // joins the thread, which hands its work to a live dispatcher
  EXPECT_TRUE(handedOn->load());
}

// An interactive run does not wait: an event reaches the game at the first frame that
// starts after its raise, and the frames go on meanwhile.
TEST_F(LocalAdsTest, WithoutSettlingEventsArriveWhileTheFramesGoOn) {
  eng::LocalAdSettings s;
  s.eventDelayMin = s.eventDelayMax = 0.05f;
  build(s);
  // Set after build(), which would otherwise switch settling back on.
  ads->settings().settleEachFrame = false;
  auto banner = ads->createBanner("b", eng::AdSize::SmartBanner, eng::AdPosition::Bottom);
  banner->loadAd({});
  ASSERT_TRUE(stepUntilPosted(*world, *ads));
  const int64_t posted = world->time().frameCount;
  // One frame takes far less than the 50 ms delay, so the banner must still be unloaded after it.
  world->step(kFrame);
  EXPECT_FALSE(banner->isLoaded()) << "the frame waited for the event";
  // The delay runs in real time, so each pass sleeps 1 ms; bare steps could use up all the frames
  // before the event is due. The limit of 5000 passes, at least 5 s, ends the loop if the event
  // never comes.
  for (int i = 0; i < 5000 && !banner->isLoaded(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    world->step(kFrame);
  }
  EXPECT_TRUE(banner->isLoaded());
  // The step right after the post is posted + 1, and the banner was still unloaded then, so it
  // must have arrived in a later frame.
  EXPECT_GT(world->time().frameCount, posted + 1);
  EXPECT_TRUE(ads->bannerShowing());
}

}  // namespace
