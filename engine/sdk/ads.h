// The ad network as the game sees it: initialisation, a global request configuration,
// banner / interstitial / rewarded ad objects, an ad inspector and a run-on-next-frame
// executor. The shape follows the mobile ad SDKs; local_ads.h is the implementation we
// ship on the desktop and use in tests.
//
// Threads: as on a phone, the network raises every ad event and the init completion on
// a thread of its own, at moments of its choosing. A listener may only hand its work to
// the main thread (MainThreadDispatcher::enqueue, or executeOnNextFrame) with values it
// captured: it must not read a scene object, a Ref's liveness or a world service there.
// Subscribe before an ad's first load: the network reads the listeners from its thread.
// Every other member is main-thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/pointer.h"

namespace eng {

class World;

/// One ad request. Every load takes a fresh one.
struct AdRequest {
  std::vector<std::string> keywords;
  /// Network extras; "npa" = "1" asks for non-personalised ads.
  std::map<std::string, std::string> extras;
};

class AdRequestBuilder {
 public:
  AdRequestBuilder& addKeyword(std::string keyword);
  AdRequestBuilder& addExtra(std::string key, std::string value);
  AdRequest build() const { return request_; }

 private:
  AdRequest request_;
};

/// Applies to every request from then on.
struct RequestConfiguration {
  /// -1 unspecified, 0 not child-directed, 1 child-directed.
  int tagForChildDirectedTreatment = -1;
  std::vector<std::string> testDeviceIds;
};

/// What the network reports once initialised. Callers may ignore it.
struct InitializationStatus {
  bool ready = true;
};

struct AdReward {
  std::string type;
  double amount = 0.0;
};

enum class AdSize { SmartBanner };
enum class AdPosition { Bottom, Top };

/// What every ad object has: a load, a loaded flag, destroy and a closed event.
class Ad {
 public:
  virtual ~Ad() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  /// The last load finished and the ad has not been shown or destroyed since.
  virtual bool isLoaded() const = 0;
  /// The ad goes away; it never loads, shows or raises an event again.
  virtual void destroy() = 0;
  /// The last load finished with an ad to show (isLoaded reads true by the time
  /// work handed on from the listener runs).
  Event<> onAdLoaded;
  /// The last load finished without one; the message says why.
  Event<std::string> onAdFailedToLoad;
  /// A full-screen ad the player closed (banners never raise it).
  Event<> onAdClosed;
};

/// Shows itself at the bottom as soon as it has loaded, and stays, over whatever the app
/// draws there: the app leaves the room for it (AdNetwork::bannerSlotHeight).
class BannerView : public Ad {};

class InterstitialAd : public Ad {
 public:
  /// Shows the loaded ad full-screen; nothing when it is not loaded.
  virtual void show() = 0;
};

class RewardedAd : public Ad {
 public:
  /// Shows the loaded ad full-screen; nothing when it is not loaded.
  virtual void show() = 0;
  /// The player watched to the end.
  Event<AdReward> onUserEarnedReward;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  /// Binds the network to the world it draws in; called once, when it is installed.
  virtual void attach(World&) {}
  /// Pause the app's game time while a full-screen ad covers it.
  virtual void setAppPauseOnBackground(bool pause) = 0;
  virtual void setRequestConfiguration(const RequestConfiguration& config) = 0;
  /// Starts the network; `done` runs once it is ready, on the network's thread.
  virtual void initialize(std::function<void(const InitializationStatus&)> done) = 0;
  virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                                   AdPosition position) = 0;
  /// The height in window pixels a banner of `size` takes on this screen, known before
  /// any banner exists. An app that keeps a banner reserves this much from its first
  /// frame, so nothing of its own moves when a banner loads, is replaced or fails.
  virtual float bannerSlotHeight(AdSize size) const = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
  virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;
  /// Opens the network's inspector; `closed` gets an error message or nullptr.
  virtual void openAdInspector(std::function<void(const std::string* error)> closed) = 0;
  /// Runs `work` on the main thread at the start of the next frame. Safe from any thread.
  virtual void executeOnNextFrame(std::function<void()> work) = 0;
  /// A full-screen ad covers the app now; every touch meanwhile is the ad's.
  virtual bool fullScreenShowing() const { return false; }
};

}  // namespace eng
