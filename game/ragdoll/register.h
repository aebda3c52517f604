// The ragdoll folder's registrations and its part of the exit report (game.cpp calls
// them with every other folder's).
#pragma once

#include <nlohmann/json.hpp>

namespace eng {
class ComponentRegistry;
class World;
}  // namespace eng

namespace game {

class Player;

void registerRagdoll(eng::ComponentRegistry& registry);
/// The fling hint of `player` (the controlled character) and the weapon button's hint,
/// as `game.tutorial` (ragdoll/PlayerTutorial.cpp).
nlohmann::json tutorialReport(const Player& player, const eng::World& world);

}  // namespace game
