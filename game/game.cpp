#include "game/game.h"

#include "engine/assets/engine_types.h"
#include "engine/content/library.h"
#include "engine/content/scenes.h"
#include "engine/core/world.h"
#include "game/flow/content_access.h"
#include "game/flow/saved_progress.h"

namespace game {

namespace {
// The game scene's build index; the start scene (index 0) loads it.
constexpr int kGameScene = 2;
}  // namespace

void registerTypes(eng::World& world, eng::ContentLibrary& content) {
  eng::registerEngineTypes(world, content);
  installContentAccess(world, content);
  eng::ComponentRegistry& r = content.components();
  registerFlow(r);
  registerRagdoll(r);
  registerWeapons(r);
  registerLevelObjects(r);
  registerCharacters(r);
  registerRewards(r);
  registerServices(r);
}

int install(eng::World& world, eng::ContentLibrary& content) {
  registerTypes(world, content);
  SavedProgress::of(world);
  if (!eng::installScenes(world, content)) return -1;
  return world.sceneCount() > kGameScene ? kGameScene : -1;
}

nlohmann::json report(eng::World& world) {
  return flowReport(world);
}

}  // namespace game
