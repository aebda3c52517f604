// The analytics service: one live instance for the world's whole run, reached through
// analyticsService(world) (services/ad_services.h).
//
// On its first frame it initialises: it starts the ad service, the social network's app
// events and the analytics SDK (engine/sdk). A normal level's start and completion and
// every lost level are reported as progression events named "Level_" and the level with
// at least two digits. The tracking-consent answer arrives through
// OnAuthorizationRequestDone (the platform's prompt calls it; the desktop has none, and
// --consent hands one in), is stored under "idfa" and initialises everything again.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

class analytics : public eng::Component {
  ENG_COMPONENT(analytics)
 public:
  /// Progression events are sent only once this is true (the first initialise).
  bool tracking = false;

  /// "Level_07", "Level_10", "Level_123".
  static std::string progressionName(int level);

  /// The first service becomes the world's; a later copy removes its own object.
  void awake() override;
  /// The first frame: initialise.
  void start() override;

  void initialise();
  void levelStarted(int level);
  void levelFinished(int level);
  void levelFailed(int level);
  /// The consent prompt's status: 0 not determined, 1 restricted, 2 denied, 3 authorised.
  void OnAuthorizationRequestDone(int status);

 private:
  bool isLive() const;
  void progression(int status, int level);
};

}  // namespace game
