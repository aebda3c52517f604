/*
 * Makes the level object components known to the engine's component registry, with one
 * registerType call per type. The function keeps no state of its own and only fills the registry
 * it is given. A new component type needs both its header included above and its own call here.
 */
#include "game/level_objects/register.h"
#include "engine/content/registry.h"
#include "game/level_objects/BonusLevelHanger.h"
#include "game/level_objects/BossMultiplier.h"
#include "game/level_objects/EnemyCharacter.h"
#include "game/level_objects/FireTrapObstacle.h"
#include "game/level_objects/LevelScript.h"
#include "game/level_objects/NailTrapObstacle.h"
#include "game/level_objects/Obstacle.h"
#include "game/level_objects/PlateformScript.h"
#include "game/level_objects/PlateformTriggerScript.h"
#include "game/level_objects/diamondScript.h"
#include "game/level_objects/movers.h"
#include "game/level_objects/register.h"

namespace game {

void registerLevelObjects(eng::ComponentRegistry& registry) {
  registry.registerType<Obstacle>();
  registry.registerType<NailTrapObstacle>();
  registry.registerType<FireTrapObstacle>();
  registry.registerType<LevelScript>();
  // Spinner, Pendulum and Crusher share movers.h, so there are fewer component headers above than
  // calls here.
  registry.registerType<Spinner>();
  registry.registerType<Pendulum>();
  registry.registerType<Crusher>();
  registry.registerType<BossMultiplier>();
  registry.registerType<diamondScript>();
  registry.registerType<BonusLevelHanger>();
  registry.registerType<PlateformScript>();
  registry.registerType<PlateformTriggerScript>();
  registry.registerType<EnemyCharacter>();
}

}  // namespace game
