// The rewarded-ad requests of gameManager and the rewards it grants. Each request grants
// at once in a UA build; otherwise it stores its reward as pending on the ad service and
// shows the rewarded ad. The grant itself comes later, from the ad service, once the ad
// has been watched, through the handlers registered here.
#include "engine/platform/log.h"
#include "game/flow/gameManager.h"
#include "game/rewards/rewardMeter.h"
#include "game/services/ad_services.h"
#include "game/services/advert.h"
#include "game/services/economy.h"
#include "game/services/tunables.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

void requestReward(gameManager& gm, const char* type, int index) {
  if (gm.tunables().isUaBuild) {
    grantReward(gm.world(), type, index, gm.transform().position());
    return;
  }
  advert* ads = adService(gm.world());
  if (ads == nullptr || !ads->rewardedAd) return;
  ads->showRewardedAd(type, index);
}

// A request the player's tap can make now: a UA build grants at once, otherwise a
// rewarded ad must be ready to show.
bool canRequest(gameManager& gm) {
  return gm.tunables().isUaBuild || advert::rewardedAdReady(gm.world());
}

}  // namespace

void gameManager::handleAdRewards() {
  // The coins and the daily gift are the economy's.
  economy().registerRewards();
  AdServices* services = AdServices::of(world());
  if (services == nullptr) return;
  // A reward on its way across a scene reload waits for the next scene's gameManager:
  // granted on the one going away, it would be lost with it.
  constexpr bool kAwaited = true;
  services->handle(
      reward::kClaimCharacter, *this,
      [this](int, eng::Vec3) {
        selectLastUnlockedCharacter();
        return true;
      },
      kAwaited);
  services->handle(
      reward::kExtraTime, *this,
      [this](int index, eng::Vec3) {
        ReviveGame(index);
        return true;
      },
      kAwaited);
}

void gameManager::addCoinsRV() {
  requestReward(*this, reward::kAddCoins, tunables().shop_rv_coin_value);
}

void gameManager::claimCharacterRv() {
  eng::Log::get().line("Claim Rv");
  requestReward(*this, reward::kClaimCharacter, 2);
}

void gameManager::showDailyBonusRv() {
  requestReward(*this, reward::kDailyBonus, 2);
}

void gameManager::showMoneyMultiplierRV(int multiplier) {
  if (!canRequest(*this)) return;
  // The grant pays the zone the button showed at the tap, however long the ad runs.
  if (auto* meter = world().findObjectOfType<rewardMeter>())
    if (!meter->freezeArrow()) return;
  requestReward(*this, reward::kMoneyMultiplier, multiplier);
}

void gameManager::showWeaponUnlockRV(int weaponID) {
  weapons().requestWeaponAd(weaponID);
}

void gameManager::showCharacterUnlockRV(int skinID) {
  requestReward(*this, reward::kCharacterUnlock, skinID);
}

}  // namespace game
