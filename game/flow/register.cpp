/*
 * Adds the level flow's component types to the registry that registerTypes passes in, after the
 * weapon, character and schedule asset types and ahead of the other game folders' components.
 */
#include "engine/content/registry.h"
#include "game/flow/ButtonCall.h"
#include "game/flow/ClosePanel.h"
#include "game/flow/InfoPanel.h"
#include "game/flow/PointerCall.h"
#include "game/flow/camFollow.h"
#include "game/flow/gameManager.h"
#include "game/flow/register.h"

namespace game {

void registerFlow(eng::ComponentRegistry& registry) {
  registry.registerType<gameManager>();
  registry.registerType<camFollow>();
  registry.registerType<ButtonCall>();
  registry.registerType<ClosePanel>();
  registry.registerType<InfoPanel>();
  registry.registerType<PointerCall>();
}

}  // namespace game
