/*
 * Keeps the level state's live gem total in step with the gems still to be collected: start() adds
 * one, and the first accepted touch takes one off. The same touch draws the payout and hands it
 * either to the role that shows flying diamonds or straight to the saved progress. When that touch
 * brings the total to zero on a bonus level, it also asks the run control for the win.
 */
#include "game/level_objects/diamondScript.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"
#include "game/services/run_control.h"
#include "game/services/saved_progress.h"

namespace game {

namespace {

bool touchedByPlayer(eng::Collider& other) {
  eng::Object& o = other.object();
  if (o.tag() == "Player") return true;
  const eng::Object* root = o.root();
  return root != nullptr && root->tag() == "Player";
}

}  // namespace

void diamondScript::start() {
  if (LevelState* level = levelState(world())) ++level->totalCoinsInLevel;
}

void diamondScript::onTriggerEnter(eng::Collider& other) {
  LevelState* level = levelState(world());
  if (collected_ || level == nullptr || !level->gameStarted || !touchedByPlayer(other)) return;
  // Set before the payout, so a second collider of the same body stops at the check above and the
  // total drops only once.
  collected_ = true;
  if (auto* haptics = world().get<eng::Haptics>()) haptics->lightImpact();
  paid_ = eng::Random::shared().range(kCoinsMin, kCoinsEnd);
  --level->totalCoinsInLevel;
  ++level->gemsCollected;
  const eng::Vec3 here = transform().position();
  eng::logLine("Gem: +{} coins, {} left", paid_, level->totalCoinsInLevel);
  if (HitReactions* reactions = role<HitReactions>(world());
      reactions && reactions->showsDiamonds())
    reactions->showDiamonds(here, paid_);
  else
    SavedProgress::of(world()).add(prefs::kCoins,
                                   paid_);  // nothing to show them: kept all the same

  if (level->totalCoinsInLevel == 0 && level->isBonusLevel && !level->isBonusHitLevel) {
    if (RunControl* run = role<RunControl>(world())) run->levelComplete(kCompleteAfter);
    if (eng::Object* coin = object().find(kCoinChild)) coin->setActive(false);
    return;
  }
  object().setActive(false);
}

}  // namespace game
