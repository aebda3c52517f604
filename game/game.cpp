#include "game/game.h"

#include "engine/assets/engine_types.h"
#include "engine/content/library.h"
#include "engine/content/scenes.h"
#include "engine/core/world.h"
#include "game/constants.h"
#include "game/services/content_access.h"
#include "game/settings/Settings.h"
#include "game/world_services.h"

namespace game {

void registerTypes(eng::World& world, eng::ContentLibrary& content) {
  eng::registerEngineTypes(world, content);
  installContentAccess(world, content);
  installServices(world);
  eng::ComponentRegistry& r = content.components();
  registerFlow(r);
  registerRagdoll(r);
  registerWeapons(r);
  registerLevelObjects(r);
  registerCharacters(r);
  registerRewards(r);
  registerServices(r);
  registerSettings(r);
}

int install(eng::World& world, eng::ContentLibrary& content) {
  registerTypes(world, content);
  Settings::install(world);
  if (!eng::installScenes(world, content)) return -1;
  return world.sceneCount() > kGameSceneIndex ? kGameSceneIndex : -1;
}

nlohmann::json report(eng::World& world) {
  nlohmann::json r = flowReport(world);
  if (const Settings* s = Settings::of(world)) r["settings"] = s->report();
  return r;
}

}  // namespace game
