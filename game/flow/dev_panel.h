// The game's tab in the developer overlay (desktop window only).
//
// The overlay lives in the world only in windowed runs; headless runs and builds
// without the developer tools get the no-op versions, and the game runs the same.
#pragma once

namespace game {

class gameManager;

/// Once per frame from the controller's tick: adds the "Game" tab on the first call of
/// each scene, mirrors the overlay's open state on `devPanel`, and while it is open keeps
/// the interface marked open so a tap does not fling the ragdoll (released 0.05 s
/// after it closes, like any panel).
void syncDevPanel(gameManager& gm);

/// The developer overlay's panel window is open (false without an overlay).
bool devOverlayOpen(const gameManager& gm);

}  // namespace game
