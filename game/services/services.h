// The services folder's registrations and its part of the exit report (game.cpp calls
// them with every other folder's).
#pragma once

#include <nlohmann/json.hpp>

namespace eng {
class World;
class ComponentRegistry;
}  // namespace eng

namespace game {

void registerServices(eng::ComponentRegistry& registry);
/// The ad and analytics services and their SDKs (services/report.cpp).
nlohmann::json servicesReport(eng::World& world);

}  // namespace game
