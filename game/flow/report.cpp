#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/game.h"

namespace game {

nlohmann::json flowReport(eng::World& world) {
  (void)world;
  return nlohmann::json::object();
}

}  // namespace game
