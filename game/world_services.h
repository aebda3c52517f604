// The game's own world services, installed once per world.
#pragma once

namespace eng {
class World;
}

namespace game {

/// Adds the saved progress (over the world's PreferenceStore, in memory when it has none),
/// the economy, the weapon catalogue, the roster, the tunables, the level state, the
/// ragdoll host's slot and the interface gate to
/// `world`, each unless it has one already.
void installServices(eng::World& world);

}  // namespace game
