/*
 * Passes the game's calls to the world's DevPanel service; with none installed, sync does nothing
 * and the overlay counts as closed.
 */
#include "engine/core/world.h"
#include "game/flow/dev_panel.h"
#include "game/flow/gameManager.h"

namespace game {

void syncDevPanel(gameManager& gm) {
  if (auto* panel = gm.world().get<DevPanel>()) panel->sync(gm);
}

bool devOverlayOpen(const gameManager& gm) {
  const auto* panel = gm.world().get<DevPanel>();
  return panel != nullptr && panel->isOpen();
}

}  // namespace game
