#include "engine/content/registry.h"
#include "game/game.h"

namespace game {

void registerFlow(eng::ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace game
