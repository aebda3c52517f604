// The level flow's registrations and its part of the exit report (game.cpp calls them
// with every other folder's).
#pragma once

#include <nlohmann/json.hpp>

namespace eng {
class ComponentRegistry;
class World;
}  // namespace eng

namespace game {

void registerFlow(eng::ComponentRegistry& registry);
/// The game-state part of the report (flow/report.cpp).
nlohmann::json flowReport(eng::World& world);

}  // namespace game
