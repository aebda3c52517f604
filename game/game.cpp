/*
 * Joins the game's folders at three points: registering types, checking content and reporting
 * state. Registration has to come first, since the checks load templates and the level schedule
 * through the same content library. requiredContent runs no check itself; it lists templates and
 * hands over functions that later take a library and a world and append what they find to the
 * error list given. The report starts from the flow's part and adds those of the services and
 * roles the world has.
 */
#include "game/game.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/assets/engine_types.h"
#include "engine/content/library.h"
#include "engine/content/scenes.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "game/characters/register.h"
#include "game/constants.h"
#include "game/defs/character_def.h"
#include "game/defs/level_schedule.h"
#include "game/defs/weapon_def.h"
#include "game/flow/gameManager.h"
#include "game/flow/register.h"
#include "game/level_objects/register.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/register.h"
#include "game/replay/register.h"
#include "game/rewards/register.h"
#include "game/services/content_access.h"
#include "game/services/roles.h"
#include "game/services/roster.h"
#include "game/settings/Settings.h"
#include "game/reel/ReelToast.h"
#include "game/settings/register.h"
#include "game/weapons/register.h"
#include "game/world_services.h"

namespace game {

// Asset types go straight to the content library, component types to the registry it holds.
// ReelToast is registered here directly rather than through a folder's function.
void registerTypes(eng::World& world, eng::ContentLibrary& content) {
  eng::registerEngineTypes(world, content);
  registerWeaponDefs(content);
  registerCharacterDefs(content);
  registerLevelSchedule(content);
  eng::ComponentRegistry& r = content.components();
  registerFlow(r);
  registerRagdoll(r);
  registerWeapons(r);
  registerLevelObjects(r);
  registerCharacters(r);
  registerRewards(r);
  registerReplay(r);
  registerServices(r);
  registerSettings(r);
  r.registerType<ReelToast>();
}

namespace {

// The game plays player_list[characterId] and shows skeletonCam[characterId]: a game scene
// without characters, or with an x-ray view missing for some, cannot be played.
void checkRoster(eng::ContentLibrary& content, eng::World& world, eng::ContentErrors& errors) {
  const eng::Document* list = content.document(eng::kSceneListPath);
  // Without a readable path for the game scene there is no roster to check, so a missing or
  // malformed scene list ends this check without an error of its own.
  if (!list || !list->json.is_object()) return;
  auto scenes = list->json.find("scenes");
  if (scenes == list->json.end() || !scenes->is_array() ||
      scenes->size() <= static_cast<size_t>(kGameSceneIndex) ||
      !(*scenes)[kGameSceneIndex].is_string())
    return;
  const std::string path = (*scenes)[kGameSceneIndex].get<std::string>();
  eng::ContentErrors ignored;  // its own problems are reported with the document
  auto scene = content.loadTemplate(path, &ignored);
  std::vector<eng::Object*> roots;
  // The scene is really built in the world, so that gameManager's references can be tested as
  // objects. The roots are collected to take it down again at the end.
  if (!scene || !scene->instantiateRoots(world, nullptr, &roots, &ignored)) return;
  const std::string file = path + ".json";
  gameManager* gm = world.findObjectOfType<gameManager>(true);
  if (gm == nullptr) {
    errors.push_back({file, "", 0, "no gameManager: the game scene runs the levels with one"});
  } else {
    // The character id indexes player_list, skeletonCam and player_ragdolls alike, so the length
    // of player_list is the measure for the other two. With 5 players and 4 cameras, for example,
    // the last character has no x-ray view and the error names both counts.
    const size_t n = gm->player_list.size();
    if (n == 0)
      errors.push_back({file, "", 0, "gameManager's player_list is empty: no character to play"});
    for (size_t i = 0; i < n; ++i)
      if (!gm->player_list[i])
        errors.push_back({file, "", 0, fmt::format("gameManager's player_list[{}] is empty", i)});
    if (gm->skeletonCam.size() != n)
      errors.push_back({file, "", 0,
                        fmt::format("gameManager's skeletonCam has {} entries and player_list "
                                    "{}: the x-ray view of each character is shown with it",
                                    gm->skeletonCam.size(), n)});
    if (gm->player_ragdolls.size() != n)
      errors.push_back({file, "", 0,
                        fmt::format("gameManager's player_ragdolls has {} entries and player_list "
                                    "{}: boss and multiplier levels release the mini players of "
                                    "the character played",
                                    gm->player_ragdolls.size(), n)});
    // Runs over this list's own length, not n, so it stays in bounds when the two lengths differ.
    for (size_t i = 0; i < gm->player_ragdolls.size(); ++i)
      if (!gm->player_ragdolls[i])
        errors.push_back(
            {file, "", 0, fmt::format("gameManager's player_ragdolls[{}] is empty", i)});
    // The panel's entry of each weapon id is the scene's; what the weapon is, the
    // catalogue's: the two lists go together by id.
    if (!gm->weaponCatalogue)
      errors.push_back({file, "", 0,
                        "gameManager has no weaponCatalogue: the weapon panel "
                        "and the selection read the weapons from it"});
    else if (gm->weaponCatalogue->size() != gm->weapon_list.size())
      errors.push_back({file, "", 0,
                        fmt::format("gameManager's weapon_list has {} entries and its "
                                    "weaponCatalogue {} weapons: each weapon has its entry",
                                    gm->weapon_list.size(), gm->weaponCatalogue->size())});
  }
  // The scene served this check alone. It is removed at once, also when it had no gameManager, so
  // that a later search of the world does not find its objects.
  for (eng::Object* o : roots) world.destroyImmediate(o);
}

// The tallest room is 25 units: a position or a scale past this is no room's, and a
// scale of 0 leaves an object without size (its collider degenerate).
constexpr double kRoomReach = 100.0;

// Every object of `doc` and of the templates it nests (once each): a transform whose
// value is zero (a scale), past a float or past the room's reach is an error.
void checkTransforms(eng::ContentLibrary& content, const eng::Document& doc,
                     std::set<std::string>& seen, eng::ContentErrors& errors) {
  // A std::function, because the lambda has to call itself by name. ptr is the JSON pointer of j
  // within doc, growing by a key or an index at each step, so an error can name the exact place.
  std::function<void(const nlohmann::json&, const std::string&)> walk =
      [&](const nlohmann::json& j, const std::string& ptr) {
        if (j.is_array()) {
          for (size_t i = 0; i < j.size(); ++i) walk(j[i], ptr + "/" + std::to_string(i));
          return;
        }
        if (!j.is_object()) return;
        for (const char* key : {"position", "rotation", "scale"}) {
          auto it = j.find(key);
          if (it == j.end() || !it->is_array()) continue;
          const std::string place = eng::jsonPointerAppend(ptr, key);
          for (const nlohmann::json& v : *it) {
            if (!v.is_number()) continue;
            const double x = v.get<double>();
            const bool scale = std::string_view(key) == "scale";
            std::string why;
            // Values are read as double, so 1e39 is finite here yet past a float's range of about
            // 3.4e38. The first reason that fits wins: a position of 1e39 is reported as no float,
            // not as out of reach. The sign does not matter and the limit itself passes: 100 is
            // accepted, -100.5 is not. Rotations have no reach, so 270 is fine.
            if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max())
              why = "not a finite float";
            else if (scale && x == 0.0)
              why = "a zero scale leaves the object no size";
            else if (std::string_view(key) != "rotation" && std::fabs(x) > kRoomReach)
              why = fmt::format("beyond the room's reach ({} units)", kRoomReach);
            if (why.empty()) continue;
            errors.push_back(doc.error(place, fmt::format("{} {}: {}", key, v.dump(), why)));
            // One error for each vector is enough: a scale of [0, 0, 0] is reported once, not
            // three times.
            break;
          }
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
          if (it.key() == "template" && it->is_string()) {
            const std::string nested = it->get<std::string>();
            eng::ContentErrors ignored;  // its own problems are reported with the document
            // insert succeeds only for a path not met before, which checks a shared template once
            // and also ends the recursion if templates nest each other in a circle. The nested
            // document is passed on as doc, so its errors name its own file.
            if (seen.insert(nested).second)
              if (const eng::Document* d = content.document(nested, &ignored))
                checkTransforms(content, *d, seen, errors);
          }
          walk(it.value(), eng::jsonPointerAppend(ptr, it.key()));
        }
      };
  walk(doc.json, "");
}

// The rooms the game plays: their objects' transforms.
void checkLevelTransforms(eng::ContentLibrary& content, eng::World&, eng::ContentErrors& errors) {
  // One set for all the rooms: a template nested in several is checked and reported once, and a
  // level already met inside an earlier one is skipped below.
  std::set<std::string> seen;
  for (const LevelTemplate& t : levelTemplates()) {
    eng::ContentErrors ignored;  // a missing level is reported with the requirements
    if (!seen.insert(t.path).second) continue;
    if (const eng::Document* d = content.document(t.path, &ignored))
      checkTransforms(content, *d, seen, errors);
  }
}

// The level rules every level is laid out by.
void checkLevelSchedule(eng::ContentLibrary& content, eng::World&, eng::ContentErrors& errors) {
  std::string why;
  // Loaded only to see whether it can be; the result is dropped and why carries the reason into
  // the message.
  if (!content.load<LevelSchedule>(kLevelSchedulePath, &why))
    errors.push_back({std::string(kLevelSchedulePath) + ".json", "", 0,
                      "the level schedule does not load: " + why});
}

}  // namespace

eng::ContentRequirements requiredContent() {
  eng::ContentRequirements r;
  // The strings are moved out of the list, so this relies on levelTemplates() giving a fresh one
  // at each call: checkLevelTransforms asks for it again later.
  for (LevelTemplate& t : levelTemplates())
    r.templates.push_back({std::move(t.path), std::move(t.why), std::move(t.children)});
  // The index counts from 0 and this is a number of scenes: an index of 1 needs 2.
  r.scenes = kGameSceneIndex + 1;
  r.checks.push_back(checkRoster);
  r.checks.push_back(checkLevelTransforms);
  r.checks.push_back(checkLevelSchedule);
  return r;
}

// flowReport gives an empty object when the world has no gameManager, and the parts below are
// still added to it. A part whose service or role is absent leaves its key out rather than writing
// null.
nlohmann::json report(eng::World& world) {
  nlohmann::json r = flowReport(world);
  if (const ControlledCharacter* controlled = role<ControlledCharacter>(world))
    if (const Player* player = controlled->getPlayer())
      r["tutorial"] = tutorialReport(*player, world);
  if (const BoneTally* tally = BoneTally::of(world)) r["tally"] = tally->report();
  r["colours"] = colourReport(world);
  if (const Settings* s = Settings::of(world)) r["settings"] = s->report();
  if (const Roster* roster = Roster::of(world)) r["roster"] = roster->report();
  // Merges at the top level and comes last, so a key of the same name written above would be
  // replaced.
  r.update(servicesReport(world));
  return r;
}

}  // namespace game
