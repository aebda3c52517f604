// The ad service: one live instance for the whole run, reached through `instance`.
//
// So far only the singleton and the slots other code writes exist; loading, showing and
// rewarding ads are not built yet (the show calls do nothing).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

class gameManager;

class advert : public eng::Component {
  ENG_COMPONENT(advert)
 public:
  /// The live service, or empty before the first one is created (or after it is gone).
  static inline eng::Ref<advert> instance;

  /// The scene's controller; each new gameManager registers itself on its first frame.
  eng::Ref<gameManager> gameManagerScript;
  /// The loaded rewarded ad; empty while none is loaded (always, for now).
  eng::Ref<eng::Object> rewardedAd;
  /// What the pending rewarded ad grants, and its argument.
  std::string rewardedAdFor;
  int rewardedIndex = 0;

  /// The first service becomes `instance`; a later copy removes its own object. Either
  /// way the object survives scene loads.
  void awake() override {
    object().dontDestroyOnLoad = true;
    if (instance && instance.get() != this) {
      world().destroy(&object());
      return;
    }
    instance = this;
  }

  /// Offers an interstitial between levels (not built yet: does nothing).
  void ShowInterstitialAd() {}

  /// Stores the pending reward and asks the ad network to show the rewarded ad; nothing
  /// without a loaded ad object. Showing is not built yet, so no reward is earned.
  void showRewardedAd(const std::string& param, int index) {
    if (!rewardedAd) return;
    rewardedAdFor = param;
    rewardedIndex = index;
  }
};

}  // namespace game
