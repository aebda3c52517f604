/*
 * Adds the ReplayButton component type to the registry its caller passes in.
 */
#include "game/replay/register.h"

#include "engine/content/registry.h"
#include "game/replay/ReplayButton.h"

namespace game {

void registerReplay(eng::ComponentRegistry& registry) {
  registry.registerType<ReplayButton>();
}

}  // namespace game
