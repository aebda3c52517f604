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

Sdks::~Sdks() {
  // The ad network's thread hands work to the dispatcher: it stops before the
  // dispatcher goes.
  ads_.reset();
}

void Sdks::beginFrame(World& world) {
  // The local network settles its events first, so what they hand on runs this frame.
  if (auto* local = dynamic_cast<LocalAdNetwork*>(ads_.get())) local->frameBoundary();
  dispatcher_.drain();
  consent_->beginFrame(world);
  if (auto* system = dynamic_cast<System*>(ads_.get())) system->beginFrame(world);
}

Sdks* installSdks(World& world, SdkBackends backends) {
  Sdks* sdks = world.emplace<Sdks>(std::move(backends));
  sdks->ads().attach(world);
  return sdks;
}

}  // namespace eng
