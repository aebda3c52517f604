// The ad service: one live instance for the world's whole run, reached through
// adService(world) (services/ad_services.h).
//
// It keeps a banner, an interstitial and a rewarded ad loaded through the world's ad
// network (engine/sdk), shows an interstitial between levels once the cooldown has run,
// shows a rewarded ad on request and, when the network reports the reward earned, grants
// it on the main thread through the handler the reward's owner registered for its type
// (AdServices::handle).
//
// Lifecycle: awake makes the first service the world's (a later copy removes its own
// object; either way the object survives scene loads) and reserves the banner's slot at
// the bottom of the interface, kept from then on whether or not a banner shows. Nothing loads until
// the analytics service calls init; the banner loads when the network reports ready and again with
// the interstitial and the rewarded ad 2 s later (loadAds). update counts the cooldown in game
// time. A load that fails stays unloaded: nothing retries it.
//
// Threads: the ad network raises every event on its own thread. The listeners this
// service subscribes, and the two static handlers, only hand work to the main thread
// (the world's dispatcher, or the network's run-on-next-frame executor) with the values
// they captured; the liveness of the service is checked there. Every member runs on the
// main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/sdk/ads.h"
#include "engine/time/routine.h"
#include "game/services/ad_services.h"

namespace eng {
class MainThreadDispatcher;
class Template;
struct Sprite;
}  // namespace eng

namespace game {

/// Grants reward `type` with argument `index` through its owner's handler, a coin flight
/// starting from `position`. False when no owner takes the type now; nothing is granted.
bool grantReward(eng::World& world, const std::string& type, int index, eng::Vec3 position);

class advert : public eng::Component {
  ENG_COMPONENT(advert)
 public:
  advert() = default;
  advert(const advert& other);

  /// Game seconds since an interstitial or rewarded ad last closed (or a "hide" notice).
  float timer = 0.0f;
  /// The interstitial cooldown, seconds (editor).
  float maxTimer = 30.0f;
  /// Ad-unit ids (editor).
  std::string bannerId_android;
  std::string interstitialId_android;
  std::string rewardedId_android;
  /// The pending reward: its argument and its type. Overwritten by every request, never
  /// cleared.
  int rewardedIndex = 0;
  std::string rewardedAdFor;

  std::shared_ptr<eng::BannerView> bannerView;
  std::shared_ptr<eng::InterstitialAd> interstitialAd;
  std::shared_ptr<eng::RewardedAd> rewardedAd;

  /// The house ad the local network shows (editor): texts and the card's shapes.
  std::string houseAdHeadline;
  std::string houseAdBody;
  std::string houseAdCallToAction;
  std::string houseAdBanner;
  std::shared_ptr<eng::Sprite> houseAdPicture;
  std::shared_ptr<eng::Sprite> houseAdPanel;
  std::shared_ptr<eng::Sprite> houseAdPill;
  std::shared_ptr<eng::Sprite> houseAdCircle;
  /// Interface template drawn in the card's picture: the game's characters and weapons.
  std::shared_ptr<eng::Template> houseAdArt;

  /// The developer test device, 32 upper-case hexadecimal digits (the build setting
  /// BONECRUX_AD_TEST_DEVICE_ID).
  static const char* const kTestDeviceId;

  void awake() override;
  void update() override;

  /// Initialises the ad network and schedules loadAds in 2 s. Called by the analytics
  /// service each time it initialises.
  void init();
  /// The banner, then the interstitial, then the rewarded ad.
  void loadAds();
  void RequestBannerAd();
  void RequestAndLoadInterstitialAd();
  void RequestAndLoadRewardedAd();
  /// Keyword "game"; extra "npa" "1" unless the player authorised tracking ("idfa").
  eng::AdRequest CreateAdRequest() const;

  /// Shows the loaded interstitial once timer has reached maxTimer; otherwise nothing.
  void ShowInterstitialAd();
  /// A rewarded ad is loaded and can be shown now (false with no live service).
  static bool rewardedAdReady(const eng::World& world);
  /// Stores the pending reward and asks the network to show the rewarded ad; nothing
  /// while there is no rewarded ad object.
  void showRewardedAd(const std::string& param, int index);
  /// A notice: exactly "hide" restarts the cooldown; anything else does nothing.
  void gameState(const std::string& param1);
  void DestroyBannerAd();
  void DestroyInterstitialAd();
  void OpenAdInspector();

  // Ad network events.
  /// Any thread: hands RequestBannerAd to the network's run-on-next-frame executor.
  static void HandleInitCompleteAction(eng::AdNetwork& ads, eng::Ref<advert> self,
                                       const eng::InitializationStatus& initstatus);
  /// The interstitial closed: load the next one, restart the cooldown.
  void HandleOnAdClosed();
  /// Any thread: hands to the main thread the start of a giveReward sequence (and marks
  /// the ad shown as earned, there).
  static void HandleUserEarnedReward(eng::MainThreadDispatcher& main, eng::Ref<advert> self,
                                     std::shared_ptr<bool> earned, const eng::AdReward& args);
  /// The rewarded ad closed (earned or not): restart the cooldown.
  void HandleRewardedAdClosed();

  /// One frame on, grants the pending reward, then loads the next rewarded ad. While a
  /// scene load is under way (or, for a reward whose owner is awaited, until the new
  /// scene's owner has registered) it waits.
  eng::Routine giveReward();

  void reflect(eng::FieldVisitor& v) override;
  const eng::MethodTable* methods() const override;

 private:
  bool isLive() const;
  void reserveBannerSlot();
  eng::AdNetwork* network() const;
  eng::MainThreadDispatcher* dispatcher();

  eng::Ref<advert> self_;
  eng::MainThreadDispatcher* dispatcher_ = nullptr;
};

}  // namespace game
