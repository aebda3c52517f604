/*
 * Builds a world's SDK set, filling each missing backend with a local one, and steps the set once
 * a frame.
 */
#include "engine/sdk/sdk.h"

#include "engine/sdk/local_ads.h"

namespace eng {

Sdks::Sdks(SdkBackends b)
    : ads_(std::move(b.ads)),
      analytics_(std::move(b.analytics)),
      social_(std::move(b.social)),
      consent_(std::move(b.consent)) {
  if (!ads_) ads_ = std::make_unique<LocalAdNetwork>();
  if (!analytics_) analytics_ = std::make_unique<RecordingAnalytics>();
  if (!social_) social_ = std::make_unique<LocalSocialSdk>();
  if (!consent_) consent_ = std::make_unique<LocalTrackingConsent>();
}

void Sdks::beginFrame(World& world) {
  dispatcher_.drain();
  consent_->beginFrame(world);
  // An ad network takes part in the frame only if it is also a System; any other is skipped here.
  if (auto* system = dynamic_cast<System*>(ads_.get())) system->beginFrame(world);
}

Sdks* installSdks(World& world, SdkBackends backends) {
  Sdks* sdks = world.emplace<Sdks>(std::move(backends));
  sdks->ads().attach(world);
  return sdks;
}

}  // namespace eng
