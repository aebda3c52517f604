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

/// Registers every component and asset type, the engine's and the game's, and the
/// layer table (the world builder calls it; game/world_builder.h).
void registerTypes(eng::World& world, eng::ContentLibrary& content);

/// What the game loads by name, for the content checker: every level template the level
/// rules can ask for with the objects looked up in it, the scene list up to the game
/// scene, and a roster in the game scene.
eng::ContentRequirements requiredContent();

/// The game's state for the exit report.
nlohmann::json report(eng::World& world);

}  // namespace game
