// The mobile SDKs of one world: the ad network, analytics, the social network's app
// events, the tracking-consent prompt, and the main-thread dispatcher their events go
// through.
//
//   eng::SdkBackends b;                          // empty ones get their local twins
//   b.analytics = std::make_unique<eng::JsonLinesAnalytics>(dataDir / "analytics.jsonl");
//   eng::Sdks* sdks = eng::installSdks(world, std::move(b));
//   sdks->ads().createRewarded("unit");
//
// Sdks is a System: at the start of each frame (World step 2) it lets the local ad
// network settle and apply its events, runs the dispatcher's queue, then the consent
// prompt and the ad network. Install it after Input and the
// interface so the network sees this frame's finger and layout.
#pragma once

#include <memory>

#include "engine/core/world.h"
#include "engine/sdk/ads.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/main_thread_dispatcher.h"
#include "engine/sdk/social.h"
#include "engine/sdk/tracking_consent.h"

namespace eng {

struct SdkBackends {
  std::unique_ptr<AdNetwork> ads;
  std::unique_ptr<AnalyticsSdk> analytics;
  std::unique_ptr<SocialSdk> social;
  std::unique_ptr<TrackingConsent> consent;
};

class Sdks : public System {
 public:
  explicit Sdks(SdkBackends backends);
  ~Sdks() override;

  AdNetwork& ads() { return *ads_; }
  AnalyticsSdk& analytics() { return *analytics_; }
  SocialSdk& social() { return *social_; }
  TrackingConsent& consent() { return *consent_; }
  MainThreadDispatcher& dispatcher() { return dispatcher_; }

  void beginFrame(World& world) override;

  /// The world's SDKs, or nullptr when none are installed.
  static Sdks* of(const World& world) { return world.get<Sdks>(); }

 private:
  std::unique_ptr<AdNetwork> ads_;
  std::unique_ptr<AnalyticsSdk> analytics_;
  std::unique_ptr<SocialSdk> social_;
  std::unique_ptr<TrackingConsent> consent_;
  MainThreadDispatcher dispatcher_;
};

/// Installs the SDKs in `world` (empty backends become the local ad network, recording
/// analytics, the local social SDK and a consent prompt that never answers) and binds
/// the ad network to the world. Call on the main thread.
Sdks* installSdks(World& world, SdkBackends backends);

}  // namespace eng
