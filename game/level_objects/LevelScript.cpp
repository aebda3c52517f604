/*
 * Restyles the room once in start, from the level state, and later on key presses in update. Both
 * go through changeMaterial, which loads materials by number and suffix and copies them into the
 * existing shared ones.
 */
#include "game/level_objects/LevelScript.h"

#include <string>
#include <utility>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/material.h"
#include "game/services/content_access.h"
#include "game/services/developer_mode.h"
#include "game/services/level_state.h"

namespace game {

void LevelScript::reflect(eng::FieldVisitor& v) {
  eng::field(v, "Wall", Wall);
  eng::field(v, "Ceil", Ceil);
  eng::field(v, "Floor", Floor);
  eng::field(v, "Plateform", Plateform);
}

void LevelScript::changeMaterial(int curEnvtIndex) {
  auto* access = world().get<ContentAccess>();
  if (access == nullptr) return;
  const std::string n = std::to_string(curEnvtIndex);
  const std::pair<std::shared_ptr<eng::Material>*, const char*> pairs[] = {
      {&Wall, kWallSuffix},
      {&Ceil, kCeilSuffix},
      {&Floor, kFloorSuffix},
      {&Plateform, kPlateformSuffix}};
  for (const auto& [shared, suffix] : pairs) {
    if (!*shared) continue;
    std::string why;
    // The reason for a failed load is dropped, since a missing material is an accepted case.
    auto loaded = access->library().load<eng::Material>(n + suffix, &why);
    // No material there (past the last environment, or another kind of document):
    // this one keeps its look.
    if (!loaded || loaded == *shared) continue;
    (*shared)->copyPropertiesFromMaterial(*loaded);
    (*shared)->setShader(loaded->shader());
  }
}

void LevelScript::start() {
  // The level state counts environments from 0 and the resource paths from 1, so index 0 loads
  // "1/plateform" and its companions. A negative index skips the restyling.
  if (const LevelState* level = levelState(world()); level && level->curEnvtIndex >= 0)
    changeMaterial(level->curEnvtIndex + 1);
}

void LevelScript::update() {
  auto* input = world().get<eng::Input>();
  if (input == nullptr || !developerMode(world()) || !input->keyPressed(eng::Key::Space)) return;
  // Independent of the environment start chose: the first press shows 1 even when the level opened
  // in 3.
  changeMaterial(index);
  ++index;
}

}  // namespace game
