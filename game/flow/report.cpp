/*
 * Builds the flow part of the exit report as one JSON object, reading the gameManager first, then
 * the level state it exposes, its panels, the ad network and finally the player. Without a
 * gameManager the object stays empty. The puppet entry needs a player and the spine entry also
 * needs a spine, so readers must expect either to be missing.
 */
#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "game/flow/gameManager.h"
#include "game/game.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"

namespace game {

nlohmann::json flowReport(eng::World& world) {
  nlohmann::json r = nlohmann::json::object();
  gameManager* gm = world.findObjectOfType<gameManager>(true);
  if (gm == nullptr) return r;
  const LevelState& level = gm->state();
  r["level"] = level.level;
  r["levelId"] = gm->levelId;
  r["levelTemplate"] = gm->spawnedLevelPath;
  r["isBonusLevel"] = level.isBonusLevel;
  r["isBonusHitLevel"] = level.isBonusHitLevel;
  r["isBossLevel"] = level.isBossLevel;
  r["isMultiplierLevel"] = level.isMultiplierLevel;
  r["timer"] = gm->timer;
  r["maxTimer"] = gm->maxTimer;
  r["isTimerLevel"] = gm->isTimerLevel;
  r["gameStarted"] = level.gameStarted;
  r["boneCount"] = level.BoneCount();
  r["characterId"] = gm->characterId();
  r["coins"] = gm->COINS();
  // The panels open at exit, by their scene-object names.
  nlohmann::json panels = nlohmann::json::array();
  const eng::Ref<eng::Object> shown[] = {gm->dailyBonusPanel,   gm->ratingPanel,
                                         gm->weaponUnlockPanel, gm->levelCompletePanel,
                                         gm->gameOverPanel,     gm->characterPanel};
  for (const eng::Ref<eng::Object>& panel : shown) {
    // Unset references are skipped as well as hidden panels; the rest keep the order of the array
    // above.
    if (!panel || !panel->activeInHierarchy()) continue;
    panels.push_back(panel->name());
    // The reward meter has no entry in the array: it is looked up by name under the level-complete
    // panel and listed right after it.
    if (panel.get() == gm->levelCompletePanel.get())
      if (eng::Object* meter = panel->find("RewardMeter"); meter && meter->activeInHierarchy())
        panels.push_back(meter->name());
  }
  // An ad card is drawn by the ad network over every panel, not by the scene.
  if (eng::Sdks* sdks = eng::Sdks::of(world))
    if (auto* net = dynamic_cast<eng::LocalAdNetwork*>(&sdks->ads()); net && net->cardOpen())
      panels.push_back(net->cardIsRewarded() ? "AdCard (rewarded)" : "AdCard (interstitial)");
  // Stored even when nothing is open, as an empty array.
  r["panels"] = panels;
  if (Player* player = gm->getPlayer()) {
    r["puppetState"] = player->puppetState();
    if (player->spine) {
      const eng::Vec3 p = player->spine->transform().position();
      r["spine"] = {p.x, p.y, p.z};
    }
  }
  return r;
}

}  // namespace game
