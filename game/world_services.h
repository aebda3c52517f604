// The game's own world services, installed once per world.
#pragma once

namespace eng {
class World;
}

namespace game {

/// Adds the saved progress (over the world's PreferenceStore, in memory when it has none),
/// the economy, the weapon catalogue, the roster, the tunables, the level state, the
/// tutorial hints, the level objects' host slot and the interface gate to `world`, each
/// unless it has one already. The slot of each role a level's component plays
/// (game/services/roles.h) is made by the first to play it.
void installServices(eng::World& world);

}  // namespace game
