// Builds without the developer tools: no overlay, nothing to mirror.
#include "game/flow/dev_panel.h"

namespace game {

void syncDevPanel(gameManager&) {}
bool devOverlayOpen(const gameManager&) {
  return false;
}

}  // namespace game
