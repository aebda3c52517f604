#include "engine/content/registry.h"
#include "game/game.h"
#include "game/level_objects/BossMultiplier.h"
#include "game/level_objects/FireTrapObstacle.h"
#include "game/level_objects/LevelScript.h"
#include "game/level_objects/NailTrapObstacle.h"
#include "game/level_objects/Obstacle.h"
#include "game/level_objects/movers.h"

namespace game {

void registerLevelObjects(eng::ComponentRegistry& registry) {
  registry.registerType<Obstacle>();
  registry.registerType<NailTrapObstacle>();
  registry.registerType<FireTrapObstacle>();
  registry.registerType<LevelScript>();
  registry.registerType<Spinner>();
  registry.registerType<Pendulum>();
  registry.registerType<Crusher>();
  registry.registerType<BossMultiplier>();
}

}  // namespace game
