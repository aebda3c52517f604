/*
 * Starts the SDKs and turns level results into progression events. The component awake accepts as
 * the world's own also subscribes to the consent answer; start then initialises, and an answer
 * initialises once more. The answer is stored before that second pass, because the ad requests and
 * the social SDK's callback read the stored flag, not the status. The three level methods share
 * progression, which drops events until tracking is set.
 */
#include "game/services/analytics.h"

#include <fmt/format.h>

#include "engine/platform/log.h"
#include "engine/sdk/sdk.h"
#include "game/services/ad_services.h"
#include "game/services/advert.h"
#include "game/services/saved_progress.h"

namespace game {

std::string analytics::progressionName(int level) {
  return fmt::format("Level_{:02d}", level);
}

void analytics::awake() {
  object().dontDestroyOnLoad = true;
  AdServices* services = AdServices::of(world());
  if (services != nullptr && services->liveAnalytics && services->liveAnalytics.get() != this) {
    world().destroy(&object());
    return;
  }
  if (services != nullptr) services->liveAnalytics = this;
  if (eng::Sdks* sdks = eng::Sdks::of(world())) {
    // The handler may run after this component is gone, so it holds a Ref and then does nothing.
    eng::Ref<analytics> self(this);
    sdks->consent().setResultHandler([self](int status) {
      if (analytics* a = self.get()) a->OnAuthorizationRequestDone(status);
    });
  }
}

bool analytics::isLive() const {
  return analyticsService(world()) == this;
}

void analytics::start() {
  // Keeps a copy that awake turned away from initialising a second time. With no AdServices in the
  // world it is false too, and start does nothing.
  if (isLive()) initialise();
}

void analytics::initialise() {
  eng::Log::get().line("initialised =======");
  tracking = true;
  if (advert* ads = adService(world())) ads->init();
  eng::Sdks* sdks = eng::Sdks::of(world());
  if (sdks == nullptr) return;
  eng::SocialSdk& social = sdks->social();
  if (social.isInitialized()) {
    social.activateApp();
  } else {
    eng::Ref<analytics> self(this);
    social.init([self, &social] {
      social.activateApp();
      // The test of self comes first: a component that is gone counts as not authorised, and its
      // world is not touched.
      const bool authorised = self && SavedProgress::of(self->world()).get(prefs::kIdfa);
      social.setAdvertiserTrackingEnabled(authorised);
    });
  }
  sdks->analytics().initialize();
}

void analytics::progression(int status, int level) {
  if (!tracking) return;
  eng::Sdks* sdks = eng::Sdks::of(world());
  // tracking is set even in a world with no Sdks, so it does not prove they are there.
  if (sdks == nullptr) return;
  sdks->analytics().addProgressionEvent(static_cast<eng::ProgressionStatus>(status),
                                        progressionName(level));
}

void analytics::levelStarted(int level) {
  progression(static_cast<int>(eng::ProgressionStatus::Start), level);
}

void analytics::levelFinished(int level) {
  progression(static_cast<int>(eng::ProgressionStatus::Complete), level);
}

void analytics::levelFailed(int level) {
  progression(static_cast<int>(eng::ProgressionStatus::Fail), level);
}

void analytics::OnAuthorizationRequestDone(int status) {
  SavedProgress& progress = SavedProgress::of(world());
  switch (status) {
    case 0:
      eng::Log::get().line("AuthorizationStatus: NOT_DETERMINED");
      progress.set(prefs::kIdfa, false);
      break;
    case 1:
      eng::Log::get().line("AuthorizationStatus: RESTRICTED");
      progress.set(prefs::kIdfa, false);
      break;
    case 2:
      eng::Log::get().line("AuthorizationStatus: DENIED");
      progress.set(prefs::kIdfa, false);
      break;
    case 3:
      eng::Log::get().line("approved ====");
      progress.set(prefs::kIdfa, true);
      break;
    // An unknown status leaves the stored answer as it was, but initialise still runs below.
    default:
      break;
  }
  initialise();
  eng::Sdks* sdks = eng::Sdks::of(world());
  const std::string id = sdks != nullptr ? sdks->consent().advertisingIdentifier() : "";
  eng::Log::get().line("IDFA: " + id);
}

}  // namespace game
