// The ad and analytics services in the exit report: what a reader needs to tell whether
// ads loaded and showed, what reward is pending, and what the SDKs were told.
#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "game/services/advert.h"
#include "game/services/analytics.h"
#include "game/services/services.h"

namespace game {

nlohmann::json servicesReport(eng::World& world) {
  nlohmann::json r = nlohmann::json::object();
  if (const advert* a = adService(world)) {
    nlohmann::json ads;
    ads["timer"] = a->timer;
    ads["maxTimer"] = a->maxTimer;
    ads["rewardedAdFor"] = a->rewardedAdFor;
    ads["rewardedIndex"] = a->rewardedIndex;
    ads["interstitialLoaded"] = a->interstitialAd && a->interstitialAd->isLoaded();
    ads["rewardedLoaded"] = a->rewardedAd && a->rewardedAd->isLoaded();
    r["ads"] = ads;
  }
  if (const analytics* a = analyticsService(world)) r["analytics"] = {{"tracking", a->tracking}};
  eng::Sdks* sdks = eng::Sdks::of(world);
  if (sdks == nullptr) return r;
  if (auto* net = dynamic_cast<eng::LocalAdNetwork*>(&sdks->ads())) {
    nlohmann::json& n = r["adNetwork"];
    n["initializeCalls"] = net->initializeCalls();
    n["loads"] = net->loads().size();
    n["cardsShown"] = net->cardsShown();
    n["rewardsEarned"] = net->rewardsEarned();
    n["cardOpen"] = net->cardOpen();
    n["cardPending"] = net->cardPending();  // shown, waiting for the finger or the open card
    n["bannerShowing"] = net->bannerShowing();
  }
  if (auto* social = dynamic_cast<eng::LocalSocialSdk*>(&sdks->social()))
    r["social"] = {{"initCalls", social->initCalls()},
                   {"activations", social->activations()},
                   {"advertiserTrackingEnabled", social->advertiserTrackingEnabled()}};
  return r;
}

}  // namespace game
