// The attack panel and its three powers on the real game scene: which powers show and
// how they are paid for, and each power's run with the fling blocked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/puppet/puppet.h"
#include "engine/ui/widgets.h"
#include "game/rewards/RewardedAdButton.h"
#include "game/services/advert.h"
#include "game/weapons/AttackPanelScript.h"
#include "tests/game/game_fixture.h"

namespace {

// Each test sets a level, opens the game through open(), which fills `panel`, then starts a power
// by pressing its button, calling UsePower, or granting the reward directly. From there it steps
// frames and reads the outcome from shared state: gameStarted, the bone count, the log and the
// player's blockControl. That last flag marks a power's run, since it goes true when the power
// starts and false when it ends. Everything but the panel pointer is read afresh from the world,
// so open() has to come before the other helpers.
class AttackPowers : public GameFixture {
 protected:
  // The level is written before openGame so that the game opens on it. ASSERT_* needs a void
  // function, so the panel is handed back through the member.
  void open(int level) {
    prefs->setInt("level", level);
    openGame(10);
    ASSERT_NE(player(), nullptr);
    ASSERT_TRUE(gm()->attackPanel);
    ASSERT_TRUE(gm()->attackPanel->activeInHierarchy()) << "no attack panel on level " << level;
    panel = gm()->attackPanel->getComponent<game::AttackPanelScript>();
    ASSERT_NE(panel, nullptr);
  }
  // Keeps child order, so with child 1 inactive the result is children 0 and 2, and shown[0] is
  // child 0.
  std::vector<eng::Object*> shownPowers() const {
    std::vector<eng::Object*> out;
    for (eng::Object* c : panel->object().find("content")->children())
      if (c->activeSelf()) out.push_back(c);
    return out;
  }
  double gameTime() const { return world->time().time; }
  // Steps until the power hands the fling back; the game seconds it took, or -1.
  double runUntilControlReturns(int maxFrames = 2400) {
    const double t0 = gameTime();
    // The flag is read after each step, so a successful run has lasted at least one frame and
    // cannot be mistaken for the -1 of a timeout.
    for (int i = 0; i < maxFrames; ++i) {
      step();
      if (!player()->blockControl) return gameTime() - t0;
    }
    return -1.0;
  }
  // An object already marked for destruction can still be listed by the world, so it is not
  // counted.
  int liveObjectsNamed(const std::string& name) const {
    int n = 0;
    for (eng::Object* o : world->allObjects())
      if (o->name() == name && !o->pendingDestroy()) ++n;
    return n;
  }

  game::AttackPanelScript* panel = nullptr;
};

TEST_F(AttackPowers, TheTwoShownPowersAreFreeOnLevelFiveAndRewardedOnLevelSeven) {
  struct Case {
    int level;
    bool free;
  };
  for (const Case c : {Case{5, true}, Case{7, false}}) {
    SCOPED_TRACE(c.level);
    // Repeated for each case: level 7 expects gameStarted to be false after level 5 has set it
    // true.
    SetUp();
    open(c.level);
    const auto shown = shownPowers();
    ASSERT_EQ(shown.size(), 2u);
    for (eng::Object* power : shown) {
      EXPECT_EQ(power->find("free-text")->activeSelf(), c.free) << power->name();
      EXPECT_EQ(power->find("Rv-Icon")->activeSelf(), !c.free) << power->name();
    }
    // With no ad loaded (this world has none), a rewarded power shows it is waiting for
    // one and takes no tap; a free one never waits.
    for (eng::Object* power : shown)
      EXPECT_EQ(power->getComponent<game::RewardedAdButton>()->loading(), !c.free) << power->name();
    // Cleared just before the press, so the "Claim Rv" check sees only what the press logged.
    eng::Log::get().clear();
    shown[0]->getComponent<eng::Button>()->press();
    step(3);
    EXPECT_EQ(state().gameStarted, c.free) << "a free power starts the level at once";
    EXPECT_EQ(player()->blockControl, c.free);
    EXPECT_FALSE(eng::Log::get().contains("Claim Rv"));
  }
}

TEST_F(AttackPowers, ARewardedPowerTappedInAUaBuildIsClaimedAndGrantedAtOnce) {
  open(7);
  tunables().isUaBuild = true;
  step(2);  // the power's button sees it needs no ad
  const auto shown = shownPowers();
  ASSERT_EQ(shown.size(), 2u);
  eng::Log::get().clear();
  shown[0]->getComponent<eng::Button>()->press();
  step(3);
  EXPECT_TRUE(eng::Log::get().contains("Claim Rv"));
  EXPECT_TRUE(state().gameStarted) << "the granted power starts the level";
  EXPECT_TRUE(player()->blockControl);
}

TEST_F(AttackPowers, EveryPowerButOneIsOfferedAndEachCanBeTheOneLeftOut) {
  std::vector<int> leftOut(3, 0);
  for (int seed = 1; seed <= 12; ++seed) {
    SetUp();
    // Seeded after SetUp and before open(), because the left-out power is picked while the level
    // opens. Fixed seeds, 7919 up to 95028, make the tally repeatable.
    eng::Random::shared().seed(static_cast<uint32_t>(seed * 7919));
    open(5);
    ASSERT_EQ(shownPowers().size(), 2u);
    for (int i = 0; i < 3; ++i)
      if (!panel->object().find("content/" + std::to_string(i))->activeSelf()) ++leftOut[i];
  }
  for (int i = 0; i < 3; ++i) EXPECT_GT(leftOut[i], 0) << "power " << i << " always shows";
}

TEST_F(AttackPowers, ElectrocuteBreaksFiveAndHandsTheFlingBackAfterAboutTwoSeconds) {
  open(5);
  // Called directly, so the test works even when this power is the one left out of the panel.
  panel->UsePower(game::AttackPanelScript::kElectrocute);
  EXPECT_TRUE(player()->blockControl);
  const double took = runUntilControlReturns();
  ASSERT_GT(took, 0.0) << "the fling stayed blocked";
  // Each of the six waits ends on a frame, so it may run over by up to a frame.
  EXPECT_NEAR(took, 2.03, 0.1);
  EXPECT_TRUE(state().gameStarted);
  // Five of the 11 bones are broken, which leaves 6.
  EXPECT_EQ(state().BoneCount(), 6);
  EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);
  EXPECT_EQ(liveObjectsNamed("Lightning"), 0) << "the last bolt stayed";
  // The buttons went dead with the level's start.
  for (eng::Object* power : shownPowers())
    EXPECT_EQ(power->getComponent<eng::Button>()->onClick.listenerCount(), 0u);
}

TEST_F(AttackPowers, BurnShowsItsTwoFlamePicturesInTurnAndBreaksFive) {
  open(5);
  panel->UsePower(game::AttackPanelScript::kBurn);
  step(2);
  std::vector<int> shown;
  // The Ref turns false once the fire is destroyed, which the last check relies on; a raw pointer
  // would dangle.
  eng::Ref<eng::Object> fire;
  const double t0 = gameTime();
  // The ten-second cap ends the loop if control never returns; the blockControl check below then
  // fails.
  while (player()->blockControl && gameTime() - t0 < 10.0) {
    step();
    if (!fire)
      for (eng::Object* o : world->allObjects())
        if (o->name() == "Flames" && !o->parent()) fire = eng::Ref<eng::Object>(o);
    if (!fire || fire->children().size() < 2) continue;
    // Picture 1 is tested first, so it wins if both are active; -1 means neither is showing.
    const int now = fire->children()[1]->activeSelf()   ? 1
                    : fire->children()[0]->activeSelf() ? 0
                                                        : -1;
    // Only changes are recorded: frames showing 1, 1, 0, 0, 1 give {1, 0, 1}.
    if (now >= 0 && (shown.empty() || shown.back() != now)) shown.push_back(now);
    if (now >= 0) {
      const float y = fire->children()[static_cast<size_t>(now)]->transform().localPosition().y;
      EXPECT_TRUE(y == -1.0f || y == 0.0f) << y;
    }
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0, 1}));
  EXPECT_FALSE(player()->blockControl);
  EXPECT_NEAR(gameTime() - t0, 6.2, 0.1);
  EXPECT_EQ(state().BoneCount(), 6);
  EXPECT_FALSE(fire) << "the fire outlived the power";
}

TEST_F(AttackPowers, AnEarnedAttackPowerRewardForTheNukeStartsTheLevelAndDropsFiveBombs) {
  open(7);
  ASSERT_FALSE(state().gameStarted);
  // Grants the reward without an ad or a button press; the 2 picks the nuke.
  ASSERT_TRUE(game::grantReward(*world, game::reward::kClaimAttackPower, 2, eng::Vec3(0.0f)));
  step();
  EXPECT_TRUE(state().gameStarted);
  EXPECT_TRUE(player()->blockControl);
  // Each bomb is counted once, when first seen.
  int dropped = 0;
  for (int i = 0; i < 600 && player()->blockControl; ++i) {
    for (eng::Object* o : world->allObjects())
      if (o->name() == "AtomicBomb") {
        // Renamed so that later frames no longer match it. This counts all bombs dropped, even if
        // some are gone before others appear.
        o->setName("AtomicBomb-counted");
        ++dropped;
      }
    step();
  }
  EXPECT_FALSE(player()->blockControl);
  EXPECT_EQ(dropped, 5);
  EXPECT_LT(state().BoneCount(), 11) << "the bombs broke nothing";
}

}  // namespace
