// The game's registrations and its part of the exit report.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/content/check.h"
#include "game/services/services.h"

namespace eng {
class World;
class ContentLibrary;
class ComponentRegistry;
}  // namespace eng

namespace game {

class Player;

/// Registers every component and asset type, the engine's and the game's, and the
/// layer table (the world builder calls it; game/world_builder.h).
void registerTypes(eng::World& world, eng::ContentLibrary& content);

/// What the game loads by name, for the content checker: every level template the level
/// rules can ask for with the objects looked up in it, the scene list up to the game
/// scene, and a roster in the game scene.
eng::ContentRequirements requiredContent();

/// The game's state for the exit report.
nlohmann::json report(eng::World& world);

// One per subsystem folder (register.cpp there).
void registerFlow(eng::ComponentRegistry& registry);
void registerRagdoll(eng::ComponentRegistry& registry);
void registerWeapons(eng::ComponentRegistry& registry);
void registerLevelObjects(eng::ComponentRegistry& registry);
void registerCharacters(eng::ComponentRegistry& registry);
void registerRewards(eng::ComponentRegistry& registry);
void registerSettings(eng::ComponentRegistry& registry);

/// The game-state part of the report (flow/report.cpp).
nlohmann::json flowReport(eng::World& world);
/// The fling hint of `player` (the controlled character) and the weapon button's hint,
/// as `game.tutorial` (ragdoll/PlayerTutorial.cpp).
nlohmann::json tutorialReport(const Player& player, const eng::World& world);
/// The controlled character's three colours and the level room's (walls, ceiling, floor,
/// platforms), as `game.colours` (rewards/ColorPickerTester.cpp).
nlohmann::json colourReport(eng::World& world);

}  // namespace game
