// The analytics service: one live instance for the whole run, reached through `instance`.
//
// So far only the singleton and the progression calls exist; the calls record nothing yet.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

class analytics : public eng::Component {
  ENG_COMPONENT(analytics)
 public:
  /// The live service, or empty before the first one is created.
  static inline eng::Ref<analytics> instance;

  /// The first service becomes `instance`; a later copy removes its own object.
  void awake() override {
    object().dontDestroyOnLoad = true;
    if (instance && instance.get() != this) {
      world().destroy(&object());
      return;
    }
    instance = this;
  }

  /// Progression events for a normal level (not built yet: record nothing).
  void levelStarted(int level) { (void)level; }
  void levelFinished(int level) { (void)level; }
  void levelFailed(int level) { (void)level; }
};

}  // namespace game
