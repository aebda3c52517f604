// The rewarded-ad requests of gameManager. Each one grants at once in a UA build;
// otherwise it stores its reward as pending on the ad service and shows the rewarded ad.
// The grant itself comes later, from the ad service, once the ad has been watched.
#include "engine/platform/log.h"
#include "game/flow/gameManager.h"
#include "game/rewards/rewardMeter.h"
#include "game/services/advert.h"
#include "game/services/tunables.h"

namespace game {

namespace {

void requestReward(gameManager& gm, const char* type, int index) {
  if (gm.tunables().isUaBuild) {
    grantReward(gm.world(), &gm, type, index, gm.transform().position());
    return;
  }
  advert* ads = advert::instance.get();
  if (ads == nullptr || !ads->rewardedAd) return;
  ads->showRewardedAd(type, index);
}

// A request the player's tap can make now: a UA build grants at once, otherwise a
// rewarded ad must be ready to show.
bool canRequest(gameManager& gm) {
  return gm.tunables().isUaBuild || advert::rewardedAdReady();
}

}  // namespace

void gameManager::addCoinsRV() {
  requestReward(*this, reward::kAddCoins, tunables().shop_rv_coin_value);
}

void gameManager::claimCharacterRv() {
  eng::Log::get().line("Claim Rv");
  requestReward(*this, reward::kClaimCharacter, 2);
}

void gameManager::claimAttackPowerRv(int powerIndex) {
  eng::Log::get().line("Claim Rv");
  requestReward(*this, reward::kClaimAttackPower, powerIndex);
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
  requestReward(*this, reward::kWeaponUnlock, weaponID);
}

void gameManager::showCharacterUnlockRV(int skinID) {
  requestReward(*this, reward::kCharacterUnlock, skinID);
}

}  // namespace game
