// The ad network we ship on the desktop and test with: a local stand-in for a mobile
// ad network that behaves like one.
//
// - Loads finish `loadSeconds` of real time after loadAd and may fail: every load when
//   `failLoads` is set, otherwise a `failureRate` share drawn from its own generator
//   seeded with `failureSeed`. A failed load leaves the ad unloaded; nothing retries.
// - A loaded banner shows at once as a strip at the bottom of the screen and stays. It
//   is drawn over whatever lies there: bannerSlotHeight() is the strip's height before
//   any banner loads, so an interface reserves the room for it from its first frame.
// - A shown interstitial or rewarded ad is a full-screen card over the game (the
//   house ad set with setHouseAd, labelled "Ad") with a countdown and a close control.
//   The interstitial's close control appears when its countdown ends; the rewarded
//   ad's is there from the start, and only watching to the end of its countdown earns
//   the reward. A card never opens while the finger is down: it waits for the release.
//   One card at a time; a second show waits for the first to close.
// - With pause-on-background set, game time is paused while a card covers the game
//   (World::time().paused, restored when the card closes).
// - Every event (loaded, failed to load, earned reward, closed, init complete) is raised
//   on the network's own thread, `eventDelayMin`..`eventDelayMax` real seconds after
//   the moment it stands for (a random draw), in the order those moments came, while
//   the main thread plays on. What the game reads of the network (isLoaded, the
//   banner) changes only at the start of a frame. A destroyed ad raises nothing once
//   destroy has returned; an event holds its ad alive until it has been raised, and
//   lets it go on the main thread.
// - Runs that must repeat frame for frame (tests, the bot, headless runs) set
//   `settleEachFrame`: each frame starts by waiting for the events of the frames before
//   it, so they reach the main thread on the frame after their moment, whatever the
//   delays. They are still raised on the network's thread while that frame ran.
//   awaitEvents waits for every event posted so far (a test helper). A phone's SDK
//   does not wait, and neither does an interactive run.
// - A showing ad that is destroyed meanwhile finishes its show and raises its closed
//   event; after that it is gone.
// - The network's destructor stops its thread and joins it; events not yet raised are
//   dropped.
//
// Moments here are on the world's unscaled clock (a slow-motion dip does not stretch
// an ad); the delays after them are on the steady clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/platform/random.h"
#include "engine/sdk/ads.h"
#include "engine/sdk/main_thread_dispatcher.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace eng {

struct LocalAdSettings {
  /// Real seconds from loadAd to loaded (or failed).
  float loadSeconds = 0.8f;
  /// Real seconds from initialize to its completion callback.
  float initSeconds = 0.3f;
  bool failLoads = false;
  /// 0..1: share of loads that fail, drawn from a generator seeded with failureSeed.
  float failureRate = 0.0f;
  int failureSeed = 1;
  /// Countdown before an interstitial can be closed, real seconds.
  float interstitialSeconds = 5.0f;
  /// What a rewarded ad must be watched for to earn, real seconds.
  float rewardedSeconds = 15.0f;
  /// The banner strip's height as a share of the screen height.
  float bannerShare = 0.075f;
  /// Real seconds between an event's moment and its raise on the network's thread,
  /// drawn evenly between the two from a generator seeded with delaySeed.
  float eventDelayMin = 0.002f;
  float eventDelayMax = 0.030f;
  int delaySeed = 1;
  /// Each frame first waits for the events of the frames before it (see above).
  bool settleEachFrame = false;
};

/// The creative the cards and the banner show. The app that uses the network supplies
/// it (its own house ad); any sprite left empty is drawn as a flat rectangle.
struct HouseAd {
  std::string headline = "SPONSORED";
  std::string body;
  std::string callToAction = "PLAY NOW";
  std::string bannerText;
  std::shared_ptr<Sprite> picture;
  /// Builds the picture's contents under `frame` (a full-size rectangle over the
  /// picture) each time a card opens; the app's own artwork. Optional.
  std::function<void(World&, Object* frame)> art;
  /// Rounded panel, pill and circle shapes (nine-sliced where they have borders).
  std::shared_ptr<Sprite> panelSprite;
  std::shared_ptr<Sprite> pillSprite;
  std::shared_ptr<Sprite> circleSprite;
  Color backdrop{0.10f, 0.06f, 0.20f, 0.85f};
  Color card{1.0f, 0.965f, 0.91f, 1.0f};
  Color accent{0.235f, 0.796f, 0.416f, 1.0f};
  Color badge{1.0f, 0.77f, 0.24f, 1.0f};
  Color ink{0.17f, 0.106f, 0.29f, 1.0f};
};

class LocalAdNetwork : public AdNetwork, public System {
 public:
  enum class Kind { Banner, Interstitial, Rewarded };

  /// One load as the network saw it (tests read the requests).
  struct LoadRecord {
    Kind kind;
    std::string unitId;
    AdRequest request;
  };

  explicit LocalAdNetwork(LocalAdSettings settings = {});
  /// The world whose clock, input and interface the network uses; before any other call.
  void attach(World& world) override { world_ = &world; }
  ~LocalAdNetwork() override;

  // AdNetwork
  void setAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  void setRequestConfiguration(const RequestConfiguration& config) override;
  void initialize(std::function<void(const InitializationStatus&)> done) override;
  std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override;
  float bannerSlotHeight(AdSize size) const override;
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
  std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) override;
  void openAdInspector(std::function<void(const std::string* error)> closed) override;
  void executeOnNextFrame(std::function<void()> work) override;
  bool fullScreenShowing() const override { return cardOpen(); }

  // System: loads, the card's countdown (step 2 of the frame).
  void beginFrame(World& world) override;
  /// The start of a frame, before the dispatchers run: with settleEachFrame, waits for
  /// the events of earlier frames; then runs the executor and applies what the raised
  /// events changed. Sdks calls it first in its frame; beginFrame calls it when no one has.
  void frameBoundary();
  /// Blocks until every event posted so far has been raised (tests). Main thread.
  void awaitEvents();
  /// Events posted and not yet raised.
  int eventsInFlight() const;

  LocalAdSettings& settings() { return settings_; }
  void setHouseAd(HouseAd ad) { houseAd_ = std::move(ad); }
  const HouseAd& houseAd() const { return houseAd_; }

  // ---- What a player sees -------------------------------------------------------------
  /// A full-screen card is on screen.
  bool cardOpen() const;
  /// The open card is a rewarded ad.
  bool cardIsRewarded() const;
  /// Real seconds left on the open card's countdown (0 when done or none open).
  float cardSecondsLeft() const;
  /// The close control can be pressed now.
  bool closeAvailable() const;
  /// Where the close control is on the screen (window pixels), when it can be pressed.
  std::optional<Rect> closeTarget() const;
  /// Closes the open card as its close control does. False when there is nothing to close.
  bool closeCard();
  /// A shown card is waiting for the finger to lift (or for the open card to close).
  bool cardPending() const { return !pending_.empty(); }
  /// A loaded banner is on screen.
  bool bannerShowing() const;
  /// The banner strip's height in window pixels (0 while no banner shows).
  float bannerHeight() const;

  // ---- Records for tests and reports ---------------------------------------------------
  bool pauseOnBackground() const { return pauseOnBackground_; }
  const RequestConfiguration& requestConfiguration() const { return config_; }
  int initializeCalls() const { return initializeCalls_; }
  const std::vector<LoadRecord>& loads() const { return loads_; }
  int cardsShown() const { return cardsShown_; }
  int rewardsEarned() const { return rewardsEarned_; }
  int inspectorOpens() const { return inspectorOpens_; }

  // For the ad objects this network hands out.
  struct AdState;
  void startLoadFor(const std::shared_ptr<AdState>& ad, const AdRequest& request);
  void requestShowFor(const std::shared_ptr<AdState>& ad);

 private:
  struct Card;
  void openCard(const std::shared_ptr<AdState>& ad);
  void tickCard();
  void finishCard();
  void updateBanner();
  bool fingerDown() const;
  /// Hands `raise` to the network's thread; `keep` is held until it has run and is let
  /// go on the main thread.
  void post(std::function<void()> raise, std::shared_ptr<void> keep = nullptr);
  Object* buildCard();
  Object* buildBanner();

  World* world_ = nullptr;
  LocalAdSettings settings_;
  HouseAd houseAd_;
  Random failures_;
  Random delays_;
  // What the network's thread hands back: the executor's work, state changes of raised
  // events, and the objects events held.
  MainThreadDispatcher nextFrame_;
  class EventThread;
  std::unique_ptr<EventThread> events_;
  int64_t boundaryFrame_ = -1;
  bool pauseOnBackground_ = false;
  RequestConfiguration config_;
  int initializeCalls_ = 0;
  std::vector<std::function<void(const InitializationStatus&)>> initPending_;
  double initDue_ = -1.0;
  std::vector<std::weak_ptr<AdState>> ads_;
  std::vector<LoadRecord> loads_;
  std::vector<std::shared_ptr<AdState>> pending_;
  std::unique_ptr<Card> card_;
  std::weak_ptr<AdState> bannerAd_;
  Ref<Object> bannerRoot_;
  int cardsShown_ = 0;
  int rewardsEarned_ = 0;
  int inspectorOpens_ = 0;
};

}  // namespace eng
