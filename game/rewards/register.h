// The rewards folder's registrations and its part of the exit report (game.cpp calls
// them with every other folder's).
#pragma once

#include <nlohmann/json.hpp>

namespace eng {
class ComponentRegistry;
class World;
}  // namespace eng

namespace game {

void registerRewards(eng::ComponentRegistry& registry);
/// The controlled character's three colours and the level room's (walls, ceiling, floor,
/// platforms), as `game.colours` (rewards/ColorPickerTester.cpp).
nlohmann::json colourReport(eng::World& world);

}  // namespace game
