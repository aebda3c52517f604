#include "engine/content/registry.h"
#include "game/game.h"

namespace game {

void registerRagdoll(eng::ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace game
