// The level run on the real game scene: the timer and its warning, level complete,
// game over, the revive offer, the bone count and the debug keys.
#include <string>

#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/flow/dev_panel.h"
#include "game/level_objects/LevelScript.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/services/advert.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;
// step() counts frames of 1/60 s, so step(2 * kSecond) is 120 frames and takes two seconds off the
// level clock.
constexpr int kSecond = 60;  // frames

// gm() looks up the manager of the current scene. A scene reload destroys that manager, so a
// pointer kept from startLevel() may be used only until the next reload.
class RunOutcome : public GameFixture {
 protected:
  // Opens `level` with fresh saved data and starts the run.
  gameManager* startLevel(int level) {
    // The level has to be in the saved data before openGame(), because the scene picks its level
    // from there while it loads.
    prefs->setInt("level", level);
    openGame();
    gameManager* m = gm();
    m->startGame();
    EXPECT_TRUE(state().gameStarted);
    return m;
  }
  void openBossLevel() {
    // These three saved values work together to make the next load a boss level, so they all have
    // to be in place before openGame().
    prefs->setInt("level", 11);
    prefs->setInt("_isMasterLevelBOSS", 1);
    prefs->setInt("lastBonusPlayed", 6);
    openGame();
    step(150);  // the boss banner hides itself after about 2 s
  }
  // An empty panel reference or an unknown path gives null, and active() turns null into false. A
  // false result therefore means hidden or absent, which is why tests that press a button first
  // get it through buttonAt().
  static eng::Object* child(const eng::Ref<eng::Object>& o, const char* path) {
    return o ? o->find(path) : nullptr;
  }
  static bool active(eng::Object* o) { return o != nullptr && o->activeSelf(); }
  eng::Object* reviveGroup() const { return gm()->reviveButton->object().parent(); }
  eng::Button* buttonAt(const eng::Ref<eng::Object>& panel, const char* path) {
    eng::Object* o = child(panel, path);
    return o ? o->getComponent<eng::Button>() : nullptr;
  }
  // Runs the clock out and waits for the game-over panel.
  void timeOut() {
    // 0.01 s is less than one frame (about 0.0167 s), so the next step brings the clock to zero
    // and the one after it ends the run. The further second is the delay before the game-over
    // panel appears.
    gm()->timer = 0.01f;
    step(2 + kSecond);
  }
};

TEST_F(RunOutcome, TimerShowsFortySecondsAtTheStartAndCountsDownWithTheBar) {
  gameManager* m = startLevel(5);
  ASSERT_TRUE(m->isTimerLevel);
  EXPECT_EQ(m->timerLabel->text, "00:40s");
  EXPECT_FLOAT_EQ(m->maxTimer, 40.0f);
  step(2 * kSecond);
  // 120 frames take 2 s off the 40 s, which leaves 38 s. The tolerance of 0.05 s allows for about
  // three frames of difference.
  EXPECT_NEAR(m->timer, 38.0f, 0.05f);
  EXPECT_EQ(m->timerLabel->text, "00:38s");
  EXPECT_TRUE(m->timerLabel->object().parent()->activeSelf());  // the timer box shows
  // The bar shows timer / maxTimer, here 38 / 40 = 0.95, and its colour must be the one getColor()
  // gives for that same fraction.
  EXPECT_NEAR(m->timerFillBar->fillAmount, 38.0f / 40.0f, 1e-3f);
  EXPECT_EQ(m->timerFillBar->color, m->getColor(m->timerFillBar->fillAmount));
  // "timerId" is the id of the warning's tween. At 38 s left neither the tween nor the red glow
  // may be running.
  EXPECT_FALSE(tweens->isTweening("timerId"));
  EXPECT_FALSE(m->RedGlowPanel->activeSelf());
}

TEST_F(RunOutcome, WarningStartsOnlyBetweenTenAndOneSecondsLeft) {
  struct Case {
    float left;
    bool warns;
  };
  // The six frames stepped below take 0.1 s, so the clocks end near 10.4, 9.4 and 0.4 s. Each case
  // stays on its own side of the 10 s and 1 s limits for the whole check.
  for (const Case c : {Case{10.5f, false}, Case{9.5f, true}, Case{0.5f, false}}) {
    SCOPED_TRACE(c.left);
    // Each case gets its own world, so a tween or glow started by the 9.5 s case can't still be
    // there for the 0.5 s case.
    makeWorld();
    gameManager* m = startLevel(5);
    m->timer = c.left;
    // The resting scale has to be read before stepping, since the warning enlarges the label from
    // the first frames on.
    const eng::Vec3 rest = m->timerLabel->transform().localScale();
    step(6);
    // Comparing each sign with c.warns checks both directions: all of them must show in the middle
    // case and none in the other two.
    EXPECT_EQ(tweens->isTweening("timerId"), c.warns);
    EXPECT_EQ(m->RedGlowPanel->activeSelf(), c.warns);
    EXPECT_EQ(m->timerLabel->color == eng::Color(1, 0, 0, 1), c.warns);
    EXPECT_EQ(m->timerLabel->transform().localScale().x > rest.x + 0.05f, c.warns);
    if (c.warns) {  // the glow breathes
      auto* glow = m->RedGlowPanel->getComponent<eng::Graphic>();
      const float a = glow->color.a;
      step(20);
      EXPECT_LT(glow->color.a, a - 0.05f);
    }
  }
}

TEST_F(RunOutcome, TimeOutEndsANormalLevelInAGameOverWithTheReviveOffer) {
  gameManager* m = startLevel(5);
  // The run enters the warning first, so that the time-out has a live tween and a visible glow to
  // clear away. Starting from 40 s, the checks for their absence below would prove nothing.
  m->timer = 9.0f;
  step(2);
  ASSERT_TRUE(m->RedGlowPanel->activeSelf());
  m->timer = 0.01f;
  step();  // less than a frame left: this frame runs it out
  EXPECT_EQ(m->timer, 0.0f);
  EXPECT_EQ(m->timerLabel->text, "00:00s");
  EXPECT_EQ(m->timerFillBar->fillAmount, 0.0f);
  step();
  // The clock reaches zero in one frame and the run ends in the next, hence the separate step
  // before this check.
  EXPECT_FALSE(state().gameStarted);
  EXPECT_FALSE(tweens->isTweening("timerId"));
  EXPECT_FALSE(m->RedGlowPanel->activeSelf());
  EXPECT_EQ(m->timerLabel->text, "00:00s");
  EXPECT_FALSE(m->gameOverPanel->activeSelf());  // shown after 1 s
  step(kSecond);
  ASSERT_TRUE(m->gameOverPanel->activeSelf());
  EXPECT_TRUE(active(child(m->gameOverPanel, "Revive")));
  EXPECT_TRUE(reviveGroup()->activeSelf());
  EXPECT_FALSE(active(child(m->gameOverPanel, "gameOver")));
  EXPECT_FALSE(m->weaponeCenterButton->object().activeSelf());
  EXPECT_FALSE(m->levelCompletePanel->activeSelf());
  // Losing must leave the saved level alone, so that a retry plays level 5 again.
  EXPECT_EQ(prefs->getInt("level", 0), 5);

  // The 6 s countdown runs out into the final view.
  EXPECT_EQ(m->_charChoosenCount(), 2);
  // Half of the countdown has passed, so the fill must lie strictly between empty and full. The
  // check holds whichever way the bar moves.
  step(3 * kSecond);
  EXPECT_GT(m->reviveProgress->fillAmount, 0.0f);
  EXPECT_LT(m->reviveProgress->fillAmount, 1.0f);
  EXPECT_TRUE(reviveGroup()->activeSelf());
  // With the 180 frames above this makes 362, two more than the 360 of the 6 s countdown, so the
  // switch to the final view has surely happened.
  step(3 * kSecond + 2);
  EXPECT_FALSE(reviveGroup()->activeSelf());
  EXPECT_TRUE(active(child(m->gameOverPanel, "gameOver")));
  // The count was still 2 while the offer was open; it drops by one only when the loss becomes
  // final.
  EXPECT_EQ(m->_charChoosenCount(), 1);
}

TEST_F(RunOutcome, TimeOutOnABonusLevelCompletesItWithoutTheRedGlow) {
  gameManager* m = startLevel(6);  // fresh data: the bonus level
  ASSERT_TRUE(state().isBonusLevel);
  step(150);  // the banner blocks the start; it hides itself
  m->startGame();
  ASSERT_TRUE(state().gameStarted);
  m->isTimerLevel = true;  // the scene's value is false: bonus levels run no timer
  // 5 s lies inside the warning window, so the tween must run, but on a bonus level the glow has
  // to stay off.
  m->timer = 5.0f;
  step(2);
  EXPECT_TRUE(tweens->isTweening("timerId"));
  EXPECT_FALSE(m->RedGlowPanel->activeSelf());
  m->timer = 0.01f;
  step(2 + kSecond);
  EXPECT_FALSE(m->gameOverPanel->activeSelf());
  EXPECT_TRUE(m->levelCompletePanel->activeSelf());
  EXPECT_TRUE(active(child(m->levelCompletePanel, "RewardMeter")));
  // The win is saved with its reward.
  EXPECT_EQ(prefs->getInt("_countBonus", 0), 0);
  buttonAt(m->levelCompletePanel, "RewardMeter/noThanksButton")->press();
  // An absent bonus counter is read as 1 by the game, so the first win stores 1 + 1 = 2, although
  // the raw read above gives its own default of 0. The saved level stays at 6, as a bonus win
  // doesn't advance it.
  EXPECT_EQ(prefs->getInt("_countBonus", 0), 2);
  EXPECT_EQ(prefs->getInt("level", 0), 6);
}

TEST_F(RunOutcome, NonTimerLevelHidesTheTimerPanel) {
  gameManager* m = startLevel(2);
  ASSERT_FALSE(m->isTimerLevel);
  step(2);
  // The label's parent is the timer box; the panel that is hidden as a whole is one level further
  // up.
  EXPECT_FALSE(m->timerLabel->object().parent()->parent()->activeSelf());
  EXPECT_FLOAT_EQ(m->timer, 40.0f);
  // The run's duration is measured even without a countdown: two frames give 2 / 60 s, while the
  // timer stays at its full 40 s.
  EXPECT_NEAR(m->levelDuration, 2.0f / 60.0f, 1e-4f);
}

TEST_F(RunOutcome, ReviveSetsThirtySecondsAndASecondTimeOutIsFinal) {
  gameManager* m = startLevel(5);
  timeOut();
  ASSERT_TRUE(m->gameOverPanel->activeSelf());
  // timeOut() jumps from 40 s straight to the last frame and skips the warning, so the label is
  // turned red by hand. Otherwise the check that a revive restores its colour would pass without
  // any reset.
  m->timerLabel->color = eng::Color(1, 0, 0, 1);
  m->reviveButton->press();  // bound to showExtraTimeRV: no ad object, nothing happens
  EXPECT_FALSE(state().gameStarted);

  // This calls the grant directly, without an ad, to test what a revive does apart from how it is
  // asked for.
  m->viewAdAndRevive(5);
  EXPECT_FALSE(m->gameOverPanel->activeSelf());
  EXPECT_TRUE(state().gameStarted);
  EXPECT_FLOAT_EQ(m->timer, 30.0f);
  // maxTimer keeps the level's 40 s, so after a revive the bar starts at 30 / 40 = 0.75 and not
  // full.
  EXPECT_FLOAT_EQ(m->maxTimer, 40.0f);
  EXPECT_EQ(m->timerLabel->color, eng::Color(1.0f));
  EXPECT_TRUE(m->weaponeCenterButton->object().activeSelf());
  step();
  EXPECT_EQ(m->timerLabel->text, "00:30s");
  EXPECT_NEAR(m->timerFillBar->fillAmount, 30.0f / 40.0f, 1e-3f);

  // The offer's countdown finished in the background: the next time-out shows the
  // final view without a revive.
  step(6 * kSecond);
  timeOut();
  EXPECT_TRUE(m->gameOverPanel->activeSelf());
  EXPECT_FALSE(reviveGroup()->activeSelf());
  EXPECT_TRUE(active(child(m->gameOverPanel, "gameOver")));
}

TEST_F(RunOutcome, ReviveRequestGoesThroughTheAdServiceUnlessUaBuild) {
  struct Case {
    bool ua;
    bool adLoaded;
    bool revived;
  };
  // A UA build revives at once. Without an ad the request does nothing. With an ad it is only
  // recorded, and the run stays stopped because nobody has watched the ad yet.
  for (const Case c :
       {Case{true, false, true}, Case{false, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(testing::Message() << "ua " << c.ua << " ad " << c.adLoaded);
    makeWorld();
    tunables().isUaBuild = c.ua;
    gameManager* m = startLevel(5);
    timeOut();
    game::advert* ads = game::adService(*world);
    ASSERT_NE(ads, nullptr);
    // The field is emptied first, so that "extraTime" can only come from the request made below.
    ads->rewardedAdFor = "";
    if (!c.adLoaded)
      ads->rewardedAd.reset();
    else if (!ads->rewardedAd)
      ads->RequestAndLoadRewardedAd();
    m->showExtraTimeRV(7);
    EXPECT_EQ(state().gameStarted, c.revived);
    EXPECT_EQ(ads->rewardedAdFor, c.adLoaded ? "extraTime" : "");
    if (c.adLoaded) {
      EXPECT_EQ(ads->rewardedIndex, 7);
    }
  }
}

TEST_F(RunOutcome, NoThanksShowsTheFinalViewAndRetryReplaysTheSameLevel) {
  gameManager* m = startLevel(5);
  timeOut();
  eng::Button* noThanks = buttonAt(m->gameOverPanel, "Revive/ReviveGroup/NoThanks");
  ASSERT_NE(noThanks, nullptr);
  noThanks->press();
  EXPECT_FALSE(active(child(m->gameOverPanel, "Revive")));
  ASSERT_TRUE(active(child(m->gameOverPanel, "gameOver")));

  eng::Button* retry = buttonAt(m->gameOverPanel, "gameOver/Retry");
  ASSERT_NE(retry, nullptr);
  // The Ref turns false once its object is destroyed, which is how the reload is proved. After it
  // `m` dangles, so the checks go through state() and gm().
  const eng::Ref<gameManager> old(m);
  retry->press();
  stepUntilReloaded();
  ASSERT_FALSE(old);
  EXPECT_EQ(state().level, 5);
  EXPECT_FALSE(gm()->gameOverPanel->activeSelf());
}

TEST_F(RunOutcome, NormalWinAdvancesTheLevelAndTheCharacterProgress) {
  struct Case {
    int level;
    float progress;
  };
  // Two levels are run because the progress a win earns depends on the level: 0.35 from level 3
  // and 0.25 from level 4.
  for (const Case c : {Case{3, 0.35f}, Case{4, 0.25f}}) {
    SCOPED_TRACE(c.level);
    makeWorld();
    gameManager* m = startLevel(c.level);
    ASSERT_GT(m->unlockCharacterByLevel.size(), 0u);
    // The glow is switched on by hand so that levelComplete() has something to hide.
    m->RedGlowPanel->setActive(true);
    // The argument is the wait in seconds before the panel opens. The run stops at once, but the
    // level advances only with the panel, hence the checks before and after the 61 frames.
    m->levelComplete(1.0f);
    EXPECT_FALSE(state().gameStarted);
    EXPECT_FALSE(m->RedGlowPanel->activeSelf());
    EXPECT_FALSE(m->weaponeCenterButton->object().activeSelf());
    EXPECT_FALSE(m->levelCompletePanel->activeSelf());
    EXPECT_EQ(prefs->getInt("level", 0), c.level);  // not before the wait
    step(kSecond + 1);
    EXPECT_EQ(state().level, c.level + 1);
    EXPECT_TRUE(m->levelCompletePanel->activeSelf());
    EXPECT_NE(m->cam->object().find("LevelCompleteFx"), nullptr);
    // The progress bar fills for 2 s, then the reward meter starts.
    EXPECT_TRUE(m->characterProgression->activeSelf());
    step(2 * kSecond);
    EXPECT_TRUE(active(child(m->levelCompletePanel, "RewardMeter")));
    // The next level and the character progress are saved with the reward, in one change.
    EXPECT_EQ(prefs->getInt("level", 0), c.level);
    // Until the reward is taken, both saved values keep their old state, though state().level is
    // already one ahead. Pressing the button then writes both.
    EXPECT_NEAR(m->charProgress(), 0.0f, 1e-5f);
    buttonAt(m->levelCompletePanel, "RewardMeter/noThanksButton")->press();
    EXPECT_EQ(prefs->getInt("level", 0), c.level + 1);
    EXPECT_NEAR(m->charProgress(), c.progress, 1e-5f);
  }
}

TEST_F(RunOutcome, TakingTheRewardLoadsTheNextLevel) {
  gameManager* m = startLevel(4);
  m->levelComplete(0.0f);
  // Two frames open the panel, as the wait was zero, and 120 more let the progress bar finish,
  // after which the reward meter is there to press.
  step(2 + 2 * kSecond);  // after the character progress bar
  eng::Button* take = buttonAt(m->levelCompletePanel, "RewardMeter/noThanksButton");
  ASSERT_NE(take, nullptr);
  const eng::Ref<gameManager> old(m);
  take->press();
  stepUntilReloaded(4 * kSecond);
  ASSERT_FALSE(old);
  EXPECT_EQ(state().level, 5);
}

TEST_F(RunOutcome, BossWinKeepsTheLevelAndTheNextLoadIsNormal) {
  openBossLevel();
  gameManager* m = gm();
  ASSERT_TRUE(state().isBossLevel);
  m->startGame();
  ASSERT_TRUE(state().gameStarted);
  m->levelComplete(1.0f);
  step(kSecond + 1);
  EXPECT_EQ(prefs->getInt("_countBoss", 0), 0) << "saved before its reward";
  buttonAt(m->levelCompletePanel, "RewardMeter/noThanksButton")->press();
  EXPECT_EQ(prefs->getInt("level", 0), 11);
  EXPECT_EQ(prefs->getInt("_countBoss", 0), 2);
  EXPECT_EQ(m->bossLevelIndex(), 1);
  // The win records 11 as the last master level and clears the boss flag. That is what makes the
  // next load of the unchanged level 11 a normal level and not the same boss again.
  EXPECT_EQ(m->lastMasterLevel(), 11);
  EXPECT_FALSE(m->masterLevel_IS_BOSS());
  EXPECT_TRUE(active(child(m->levelCompletePanel, "RewardMeter")));

  m->NextRestartGame();
  stepUntilReloaded();
  EXPECT_EQ(state().level, 11);
  EXPECT_TRUE(state().isNormalLevel());
  // rfind with position 0 can match only at the start, so a result of 0 means the path begins with
  // "Levels/Level-".
  EXPECT_EQ(gm()->spawnedLevelPath.rfind("Levels/Level-", 0), 0u);
}

TEST_F(RunOutcome, LastBoneCompletesTheLevelOnlyWithNoMiniPlayerLeft) {
  for (int minis : {2, 0}) {
    SCOPED_TRACE(minis);
    makeWorld();
    gameManager* m = startLevel(5);
    game::Player* p = m->getPlayer();
    for (int i = 0; i < minis; ++i) {
      eng::Object* o = world->createObject("MiniPlayer");
      // A bare object with the component is enough here, since the win depends on the mini players
      // registered in the state.
      state().addMiniPlayer(o->addComponent<game::MiniRagdollPlayer>());
    }
    m->setBoneCount(0);
    EXPECT_EQ(m->boneCountText->text, "0");
    EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kDead);
    step(kSecond + 2);
    // With two mini players left the player still dies, but the run goes on; with none, the same
    // last bone wins the level.
    EXPECT_EQ(m->levelCompletePanel->activeSelf(), minis == 0);
    EXPECT_EQ(state().gameStarted, minis != 0);
  }
}

TEST_F(RunOutcome, PointerOverTheWeaponButtonMarksTheInterface) {
  gameManager* m = startLevel(5);
  step(40);  // the button has grown in
  const eng::Rect r =
      m->weaponeCenterButton->object().getComponent<eng::RectTransform>()->screenRect();
  input->push({eng::InputEvent::Type::PointerMove, (r.min + r.max) * 0.5f, {}});
  step();
  EXPECT_TRUE(m->onUI);
  // The second point lies away from the button, to show that onUI is cleared again and doesn't
  // stay set after the first hit.
  input->push({eng::InputEvent::Type::PointerMove, eng::Vec2(540.0f, 900.0f), {}});
  step();
  EXPECT_FALSE(m->onUI);
}

TEST_F(RunOutcome, DebugKeysCompleteAdvanceAndClear) {
  // Developer mode has to be set before makeWorld(), so that the world is built with the debug
  // keys on.
  developerMode = true;
  makeWorld();
  prefs->setInt("level", 4);
  prefs->setInt("_coins", 99);
  openGame();
  const int64_t f = world->time().frameCount;
  script->at(f + 1).key(eng::Key::L);
  step(3);
  EXPECT_TRUE(gm()->levelCompletePanel->activeSelf());
  EXPECT_EQ(state().level, 5);
  EXPECT_EQ(prefs->getInt("level", 0), 4) << "the win is saved with its reward";

  // N from the won level goes on from the level after it.
  script->at(world->time().frameCount + 1).key(eng::Key::N);
  stepUntilReloaded();
  // N counts from the level in play, not from the saved one: 4 was won, which made it 5, and N
  // makes it 6, while the save still held 4.
  EXPECT_EQ(state().level, 6);
  EXPECT_TRUE(state().isBonusLevel);

  script->at(world->time().frameCount + 1).key(eng::Key::C);
  stepUntilReloaded();
  // C wipes the saved data, so the level falls back to 1 and the 99 coins to 0.
  EXPECT_EQ(state().level, 1);
  EXPECT_EQ(gm()->COINS(), 0);
}

// A desktop always has a keyboard: out of developer mode no key changes the level, the
// saved progress, the x-ray view or the room.
TEST_F(RunOutcome, DebugKeysDoNothingOutOfDeveloperMode) {
  for (eng::Key key : {eng::Key::N, eng::Key::L, eng::Key::C, eng::Key::S, eng::Key::Space}) {
    SCOPED_TRACE(static_cast<int>(key));
    makeWorld();
    prefs->setInt("level", 7);
    prefs->setInt("_coins", 99);
    openGame(3);
    gameManager* m = gm();
    eng::Ref<gameManager> before(m);
    auto* room = m->spawnedLevel->getComponent<game::LevelScript>();
    ASSERT_NE(room, nullptr);
    const eng::Color wall = room->Wall->getColor("_Color");
    game::SkeletonBreakLogic* view = m->skeletonCam[static_cast<size_t>(m->characterId())].get();
    script->at(world->time().frameCount + 1).key(key);
    step(120);
    // After a reload `m`, `room` and `view` would all dangle, so this key is reported as failed
    // and the loop goes on with the next one.
    if (!before) {
      ADD_FAILURE() << "the scene was reloaded";
      continue;
    }
    EXPECT_FALSE(m->levelCompletePanel->activeSelf());
    EXPECT_EQ(prefs->getInt("level", 0), 7);
    EXPECT_EQ(prefs->getInt("_coins", 0), 99);
    EXPECT_EQ(view->index, 0);
    EXPECT_EQ(room->index, 1);
    EXPECT_EQ(room->Wall->getColor("_Color"), wall);
  }
}

}  // namespace
