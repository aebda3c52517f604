#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/flow/gameManager.h"
#include "game/flow/puppet_state.h"
#include "game/game.h"
#include "game/ragdoll/Player.h"

namespace game {

nlohmann::json flowReport(eng::World& world) {
  nlohmann::json r = nlohmann::json::object();
  gameManager* gm = world.findObjectOfType<gameManager>(true);
  if (gm == nullptr) return r;
  r["level"] = gm->level;
  r["levelId"] = gm->levelId;
  r["levelTemplate"] = gm->spawnedLevelPath;
  r["isBonusLevel"] = gameManager::isBonusLevel;
  r["isBonusHitLevel"] = gameManager::isBonusHitLevel;
  r["isBossLevel"] = gameManager::isBossLevel;
  r["isMultiplierLevel"] = gameManager::isMultiplierLevel;
  r["timer"] = gm->timer;
  r["maxTimer"] = gm->maxTimer;
  r["isTimerLevel"] = gm->isTimerLevel;
  r["gameStarted"] = gm->gameStarted;
  r["boneCount"] = gm->boneCount;
  r["characterId"] = gm->characterId();
  if (Player* player = gm->getPlayer()) {
    r["puppetState"] = puppetState(*player);
    if (player->spine) {
      const eng::Vec3 p = player->spine->transform().position();
      r["spine"] = {p.x, p.y, p.z};
    }
  }
  return r;
}

}  // namespace game
