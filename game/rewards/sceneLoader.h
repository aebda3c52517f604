// Moves on from a start scene to the game scene a second after it opens.
#pragma once

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/time/routine.h"
#include "game/constants.h"

namespace game {

class sceneLoader : public eng::Component {
  ENG_COMPONENT(sceneLoader)
 public:
  void start() override { startRoutine(loadLater()); }

 private:
  eng::Routine loadLater() {
    co_await eng::wait(1.0);
    world().loadScene(kGameSceneIndex);
  }
};

}  // namespace game
