/*
 * Joins the subsystems' parts behind three entry points: type registration, the content
 * requirements with their roster check, and the exit report. The roster check instantiates the
 * game scene in the world it is given and looks for the gameManager there, so it needs the
 * component types that registerTypes adds.
 */
#include "game/game.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/assets/engine_types.h"
#include "engine/content/library.h"
#include "engine/content/scenes.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "game/constants.h"
#include "game/flow/gameManager.h"
#include "game/services/content_access.h"
#include "game/settings/Settings.h"
#include "game/world_services.h"

namespace game {

void registerTypes(eng::World& world, eng::ContentLibrary& content) {
  eng::registerEngineTypes(world, content);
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

namespace {

// The game plays player_list[characterId] and shows skeletonCam[characterId]: a game scene
// without characters, or with an x-ray view missing for some, cannot be played.
void checkRoster(eng::ContentLibrary& content, eng::World& world, eng::ContentErrors& errors) {
  const eng::Document* list = content.document(eng::kSceneListPath);
  if (!list || !list->json.is_object()) return;
  auto scenes = list->json.find("scenes");
  // The size is tested before the index is used, because reading past the end of a const JSON
  // array is undefined. A scene list of the wrong shape ends the check here without adding an
  // error.
  if (scenes == list->json.end() || !scenes->is_array() ||
      scenes->size() <= static_cast<size_t>(kGameSceneIndex) ||
      !(*scenes)[kGameSceneIndex].is_string())
    return;
  const std::string path = (*scenes)[kGameSceneIndex].get<std::string>();
  eng::ContentErrors ignored;  // its own problems are reported with the document
  auto scene = content.loadTemplate(path, &ignored);
  std::vector<eng::Object*> roots;
  if (!scene || !scene->instantiateRoots(world, nullptr, &roots, &ignored)) return;
  const std::string file = path + ".json";
  gameManager* gm = world.findObjectOfType<gameManager>(true);
  if (gm == nullptr) {
    errors.push_back({file, "", 0, "no gameManager: the game scene runs the levels with one"});
  } else {
    const size_t n = gm->player_list.size();
    if (n == 0)
      errors.push_back({file, "", 0, "gameManager's player_list is empty: no character to play"});
    for (size_t i = 0; i < n; ++i)
      if (!gm->player_list[i])
        errors.push_back({file, "", 0, fmt::format("gameManager's player_list[{}] is empty", i)});
    // Any difference in length is reported, extra views as well as missing ones: 3 characters with
    // 2 or 4 cameras both fail.
    if (gm->skeletonCam.size() != n)
      errors.push_back({file, "", 0,
                        fmt::format("gameManager's skeletonCam has {} entries and player_list "
                                    "{}: the x-ray view of each character is shown with it",
                                    gm->skeletonCam.size(), n)});
  }
  // The scene was instantiated only to be inspected; its roots are destroyed at once so that they
  // do not stay in the world after the check.
  for (eng::Object* o : roots) world.destroyImmediate(o);
}

}  // namespace

eng::ContentRequirements requiredContent() {
  eng::ContentRequirements r;
  for (LevelTemplate& t : levelTemplates())
    r.templates.push_back({std::move(t.path), std::move(t.why), std::move(t.children)});
  // A count, not an index: the scenes from 0 up to and including kGameSceneIndex.
  r.scenes = kGameSceneIndex + 1;
  r.checks.push_back(checkRoster);
  return r;
}

nlohmann::json report(eng::World& world) {
  nlohmann::json r = flowReport(world);
  if (const Settings* s = Settings::of(world)) r["settings"] = s->report();
  // update overwrites keys that are already present, so a services entry named like a flow entry,
  // or "settings", would replace it.
  r.update(servicesReport(world));
  return r;
}

}  // namespace game
