#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "game/flow/InfoPanel.h"
#include "game/flow/gameManager.h"
#include "game/flow/register.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"
#include "game/settings/SettingsPanel.h"
#include "game/weapons/Guns.h"
#include "game/weapons/pickWeapone.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

// The catalogue's thrown weapons: they place nothing, every tap throws a copy.
// The selected weapon and where it stands: "none" (nothing selected), "waiting" (placed
// beside the ragdoll, or a thrown one armed for the next tap), "held" (under the finger)
// or "used" (a gun's touch ended, a melee weapon let go).
nlohmann::json weaponReport(const gameManager& gm) {
  const WeaponCatalogue& weapons = gm.weapons();
  const int id = weapons.selectedWeaponeId;
  nlohmann::json w;
  w["id"] = id;
  const bool known = id >= 0 && id < static_cast<int>(weapons.weaponName.size());
  w["name"] = known ? weapons.weaponName[static_cast<size_t>(id)] : std::string();
  std::string state = "none";
  if (id >= 0) {
    const eng::Object* held = weapons.currentWeapone.get();
    const Guns* gun = held ? held->getComponent<Guns>() : nullptr;
    const pickWeapone* melee = held ? held->getComponent<pickWeapone>() : nullptr;
    if (weapons.isThrownWeapon(id))
      state = "waiting";
    else if (held == nullptr || held->pendingDestroy())
      state = "used";  // a gun goes when its touch ends
    else if (gun)
      state = gun->isFire ? "held" : "waiting";
    else if (melee)
      state = !melee->isPickWeapon ? "waiting" : melee->pickPoint ? "held" : "used";
    else
      state = "waiting";
  }
  w["state"] = state;
  return w;
}

}  // namespace

nlohmann::json flowReport(eng::World& world) {
  nlohmann::json r = nlohmann::json::object();
  gameManager* gm = levelFlow(world);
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
  const eng::Ref<eng::Object> shown[] = {
      gm->dailyBonusPanel, gm->ratingPanel,    gm->weaponUnlockPanel, gm->levelCompletePanel,
      gm->gameOverPanel,   gm->characterPanel, gm->weaponePanel};
  for (const eng::Ref<eng::Object>& panel : shown) {
    if (!panel || !panel->activeInHierarchy()) continue;
    panels.push_back(panel->name());
    if (panel.get() == gm->levelCompletePanel.get())
      if (eng::Object* meter = panel->find("RewardMeter"); meter && meter->activeInHierarchy())
        panels.push_back(meter->name());
  }
  // One panel serves the gear and the pause control; the report tells them apart.
  if (const SettingsPanel* settings = world.findObjectOfType<SettingsPanel>();
      settings && settings->isOpen() && settings->object().activeInHierarchy())
    panels.push_back(settings->object().name() + (settings->isPausing() ? " (paused)" : ""));
  if (const InfoPanel* info = world.findObjectOfType<InfoPanel>();
      info && info->isOpen() && info->object().activeInHierarchy())
    panels.push_back(info->object().name());
  // An ad card is drawn by the ad network over every panel, not by the scene.
  if (eng::Sdks* sdks = eng::Sdks::of(world))
    if (auto* net = dynamic_cast<eng::LocalAdNetwork*>(&sdks->ads()); net && net->cardOpen())
      panels.push_back(net->cardIsRewarded() ? "AdCard (rewarded)" : "AdCard (interstitial)");
  r["panels"] = panels;
  r["weapon"] = weaponReport(*gm);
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
