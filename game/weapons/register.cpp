#include "engine/content/registry.h"
#include "game/game.h"
#include "game/weapons/AttackPanelScript.h"

namespace game {

void registerWeapons(eng::ComponentRegistry& registry) {
  registry.registerType<AttackPanelScript>();
}

}  // namespace game
