// The game's tab in the developer overlay (desktop window only).
//
// The overlay and the tab live in a window-bound library (game/devtools), which adds a
// DevPanel to the world of a windowed run. Headless worlds have none, and the game
// runs the same.
#pragma once

#include "game/services/developer_mode.h"

namespace eng {
class World;
}

namespace game {

class gameManager;

/// The developer tools as the game sees them: a world service, present only when a
/// window-bound overlay is installed.
class DevPanel {
 public:
  virtual ~DevPanel() = default;
  /// See syncDevPanel.
  virtual void sync(gameManager& gm) = 0;
  virtual bool isOpen() const = 0;
};

/// Once per frame from the controller's tick: adds the "Game" tab on the first call of
/// each scene, mirrors the overlay's open state on `devPanel`, and while it is open keeps
/// the interface marked open so a tap does not fling the ragdoll (released 0.05 s
/// after it closes, like any panel). Nothing without a DevPanel in the world.
void syncDevPanel(gameManager& gm);

/// The developer overlay's panel window is open (false without a DevPanel).
bool devOverlayOpen(const gameManager& gm);

}  // namespace game
