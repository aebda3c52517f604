// The level run: the per-frame tick with its debug keys, the timer, the level-complete
// and game-over sequences, the revive offer.
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/time/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tween.h"
#include "engine/ui/widgets.h"
#include "game/flow/dev_panel.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/Player.h"
#include "game/services/ad_services.h"
#include "game/services/advert.h"
#include "game/services/analytics.h"
#include "game/services/economy.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/services/saved_progress.h"
#include "game/services/tunables.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

constexpr float kWarnBelow = 10.0f;
constexpr float kWarnUntil = 1.0f;
constexpr float kPulseScale = 1.3f;
constexpr float kPulseSeconds = 0.2f;
constexpr float kReviveCountdown = 6.0f;
constexpr float kRevivedTimer = 30.0f;
const eng::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const eng::Color kWhite{1.0f};

eng::Object* childOf(const eng::Ref<eng::Object>& o, const char* name) {
  return o ? o->find(name) : nullptr;
}

// The game-over panel's line says how far the run got: "so close" only when it was.
std::string gameOverLine(int bonesLeft) {
  if (bonesLeft <= 1) return "So close! One bone left.";
  if (bonesLeft <= 3) return fmt::format("Nearly! {} bones left.", bonesLeft);
  if (bonesLeft < kBoneCount) return fmt::format("{} bones left. Again!", bonesLeft);
  return "Not a bone broken yet. Again!";
}

}  // namespace

// ---- Per-frame tick ------------------------------------------------------------------------

void gameManager::update() {
  // Runs ahead of the gameStarted test, so the debug keys also work before the run begins and
  // after it ends.
  debugKeys();
  syncDevPanel(*this);
  // This flag is the run's clock switch: the end sequences clear it and ReviveGame sets it again,
  // so levelDuration and the timer stand still in between.
  if (!state().gameStarted) return;
  levelDuration += time().deltaTime;
  if (isTimerLevel) {
    updateTimer();
  } else if (timerLabel && timerLabel->object().parent()) {
    if (eng::Object* panel = timerLabel->object().parent()->parent()) panel->setActive(false);
  }
}

void gameManager::debugKeys() {
  auto* input = world().get<eng::Input>();
  if (input == nullptr || !developerMode(world())) return;
  if (input->keyPressed(eng::Key::N)) {
    settleLevelWin();  // a jump from a won level goes on from the level after it
    state().level += 1;
    progress().set(prefs::kLevel, state().level);
    if (state().isBossLevel || state().isMultiplierLevel) {
      setmasterLevel_IS_BOSS(!masterLevel_IS_BOSS());
      setbossLevelIndex(bossLevelIndex() + 1);
    }
    NextRestartGame();
  }
  if (input->keyPressed(eng::Key::L)) levelComplete(0.0f);
  if (input->keyPressed(eng::Key::C)) {
    economy().dropWithoutReward();  // nothing of the erased progress comes back
    progress().clearAll();
    restartGame();
  }
}

void gameManager::updateTimer() {
  const float dt = time().deltaTime;
  auto* tweens = world().get<eng::TweenSystem>();
  eng::Object* box = timerLabel ? timerLabel->object().parent() : nullptr;
  // Expiry takes two frames. With 0.01 s left and a 0.016 s step, this frame clamps to 0 and draws
  // it; the next finds 0 and ends the run in the else branch.
  if (timer > 0.0f) {
    // The frame that runs the time out shows 00:00 and an empty bar, not a negative time.
    timer = std::max(0.0f, timer - dt);
    if (box && !box->activeSelf()) box->setActive(true);
  } else {
    timer = 0.0f;
    if (state().gameStarted) {
      // Running out of time completes a bonus level but loses any other timed level.
      if (state().isBonusLevel)
        levelComplete(1.0f);
      else
        gameOver(1.0f);
      // Cleared here as well as in the routines, so the next update returns early and the outcome
      // is started only once.
      state().gameStarted = false;
      // Killing the pulse also frees its id. After a revive to 30 s, isTweening is false again and
      // the warning can start anew below 10 s.
      if (tweens) tweens->kill("timerId");
    }
  }

  // The warning starts once, between 10 and 1 seconds left, and pulses until time is up.
  if (timer < kWarnBelow && timer > kWarnUntil && tweens && !tweens->isTweening("timerId") &&
      timerLabel) {
    // The id doubles as the "already warned" mark: while this endless pulse lives, the test above
    // fails and the block is skipped. Falling below 1 s only prevents a new start; a running pulse
    // goes on.
    tweens->scale(timerLabel->transform(), kPulseScale, kPulseSeconds)
        .setEase(eng::Ease::Linear)
        .setLoops(-1, eng::LoopType::Yoyo)
        .setId("timerId");
    timerLabel->color = kRed;
    if (RedGlowPanel && !RedGlowPanel->activeSelf() && !state().isBonusLevel)
      RedGlowPanel->setActive(true);
  }

  if (timerLabel) timerLabel->text = timerText(timer);
  if (timerFillBar) {
    // The share of time left drives both bar length and colour: 15 s of 60 gives 0.25. A maxTimer
    // of 0 gives an empty bar instead of a division by zero.
    const float fill = maxTimer > 0.0f ? timer / maxTimer : 0.0f;
    timerFillBar->fillAmount = fill;
    timerFillBar->color = getColor(fill);
  }
}

// ---- Level complete ---------------------------------------------------------------------------

void gameManager::levelComplete(float waitFor) {
  startRoutine(levelCompleteRoutine(waitFor));
}

void gameManager::hideWeapons() {
  if (const auto& held = weapons().currentWeapone) world().destroy(held.get());
  eng::setActive(weaponePanel, false);
  setisUIClosed(true);  // a panel closed here gives play back as any other close does
  if (weaponeCenterButton) weaponeCenterButton->object().setActive(false);
}

void gameManager::activateRewardMeter() {
  eng::setActive(childOf(levelCompletePanel, "RewardMeter"), true);
}

eng::Routine gameManager::levelCompleteRoutine(float waitFor) {
  // What the win saves waits for the reward meter, to be saved with the coins in one
  // change (creditLevelReward): a kill in between must not keep the one without the other.
  // The economy holds it for the reward, and drops it if the scene goes first.
  SavedProgress::Batch& win = economy().withNextReward();
  completedLevel = state().level;
  if (BoneTally* tally = BoneTally::of(world())) tally->levelWon(progress(), win);
  if (state().isBossLevel)
    win.add(prefs::kCountBoss, 1);
  else if (state().isMultiplierLevel)
    win.add(prefs::kCountMultiplier, 1);
  else if (state().isBonusHitLevel)
    win.add(prefs::kCountBonusHit, 1);
  else if (state().isBonusLevel)
    win.add(prefs::kCountBonus, 1);
  else if (analytics* a = analyticsService(world()))
    a->levelFinished(state().level);

  if (Player* player = getPlayer(); player && player->chatObject)
    player->chatObject->setActive(false);
  hideWeapons();
  state().gameStarted = false;
  eng::setActive(RedGlowPanel, false);

  co_await eng::wait(waitFor);

  // The enemy of this level is done with; a character unlocked at this win may send
  // the next one (SetCharacterProgression, later in the same change).
  if (spawnEnemyCharacter()) win.set(prefs::kSpawnEnemy, false).set(prefs::kEnemyPlateformName, -1);

  if (state().isBonusLevel) {
    activateRewardMeter();
  } else if (state().isBossLevel || state().isMultiplierLevel) {
    activateRewardMeter();
    win.add(prefs::kBossLevelIndex, 1)
        .set(prefs::kLastBonusPlayed, state().level)
        .set(prefs::kIsMasterLevelBoss, !masterLevel_IS_BOSS());
  } else {
    if (nextUnlockCharacter() < static_cast<int>(unlockCharacterByLevel.size()))
      SetCharacterProgression(state().level <= state().schedule().earlyProgressUpTo
                                  ? state().schedule().earlyProgress
                                  : tunables().skins_loading_progression * 0.01f);
    else
      activateRewardMeter();
    state().level += 1;
    win.set(prefs::kLevel, state().level);
  }

  eng::setActive(levelCompletePanel, true);
  if (levelCompleteFx) {
    eng::Object* camera = cam ? &cam->object() : nullptr;
    levelCompleteFx->instantiate(world(), camera);
  }
}

// ---- Game over and the revive offer -------------------------------------------------------------

void gameManager::gameOver(float waitFor) {
  startRoutine(gameOverRoutine(waitFor));
}

eng::Routine gameManager::gameOverRoutine(float waitFor) {
  if (analytics* a = analyticsService(world())) a->levelFailed(state().level);
  if (Player* player = getPlayer(); player && player->chatObject)
    player->chatObject->setActive(false);
  state().gameStarted = false;
  eng::setActive(RedGlowPanel, false);

  co_await eng::wait(waitFor);

  hideWeapons();
  if (eng::Object* line = gameOverPanel ? gameOverPanel->find("gameOver/Sad") : nullptr)
    if (auto* text = line->getComponent<eng::Text>())
      text->text = gameOverLine(state().BoneCount());
  eng::setActive(gameOverPanel, true);
  auto* tweens = world().get<eng::TweenSystem>();
  if (!reviveProgress || tweens == nullptr) co_return;
  eng::Ref<gameManager> self(this);
  eng::tweenFillAmount(*tweens, *reviveProgress, 0.0f, kReviveCountdown).onComplete([self] {
    if (!self) return;
    if (self->reviveButton) eng::setActive(self->reviveButton->object().parent(), false);
    eng::setActive(childOf(self->gameOverPanel, "gameOver"), true);
    self->set_charChoosenCount(1);
  });
}

void gameManager::ReviveGame(int seconds) {
  (void)seconds;  // the revive always restores the same fixed time
  eng::setActive(gameOverPanel, false);
  timer = kRevivedTimer;
  if (timerLabel) timerLabel->color = kWhite;
  if (Player* player = getPlayer(); player && player->chatObject)
    player->chatObject->setActive(false);
  state().gameStarted = true;
  if (weaponeCenterButton) weaponeCenterButton->object().setActive(true);
}

void gameManager::viewAdAndRevive(int seconds) {
  ReviveGame(seconds);
}

void gameManager::showExtraTimeRV(int seconds) {
  if (tunables().isUaBuild) {
    ReviveGame(seconds);
    return;
  }
  advert* ads = adService(world());
  if (ads == nullptr || !ads->rewardedAd) return;
  ads->showRewardedAd(reward::kExtraTime, seconds);
}

void gameManager::NoThanks() {
  eng::setActive(childOf(gameOverPanel, "Revive"), false);
  eng::setActive(childOf(gameOverPanel, "gameOver"), true);
}

void gameManager::enterd() {
  onUI = true;
  if (InterfaceGate* gate = InterfaceGate::of(world())) gate->setPointerOverElement(true);
}

void gameManager::exited() {
  onUI = false;
  if (InterfaceGate* gate = InterfaceGate::of(world())) gate->setPointerOverElement(false);
}

}  // namespace game
