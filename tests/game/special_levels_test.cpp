// The bonus room's own game: its gems, its clock, and what each kind of bonus level makes of
// them. On the real content, headless; gems are collected by the real trigger, by bringing
// them to the standing ragdoll's spine.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/material.h"
#include "engine/ui/text.h"
#include "game/level_objects/BonusLevelHanger.h"
#include "game/level_objects/diamondScript.h"
#include "tests/game/game_fixture.h"

namespace {

using game::diamondScript;

class SpecialLevels : public GameFixture {
 protected:
  // Opens the bonus room with the bonus-table entry picked by `bonusId` (0: Bonus-0, 1:
  // Bonus-Hit, 2: Bonus-1, 4: Bonus-2), lets it settle and starts the run.
  void openBonus(int bonusId, bool start = true) {
    prefs->setInt("level", 2);
    openGame();
    prefs->setInt("_bonusId", bonusId);
    gm()->LoadBonusLevel();
    stepUntilReloaded();
    step(60);
    gm()->disableDailyBonusPanel();  // the first load's gift is beside the point here
    step();
    if (start) {
      gm()->startGame();
      step();
    }
  }

  // The gems of the active bonus layout that are still to collect, in hierarchy order.
  std::vector<diamondScript*> liveGems() const {
    std::vector<diamondScript*> out;
    for (diamondScript* g : world->findObjectsOfType<diamondScript>())
      if (!g->isCollected()) out.push_back(g);
    return out;
  }

  // Puts gem `g` on the ragdoll's spine, where the body's colliders enter its trigger at
  // the next physics step.
  void bringToSpine(diamondScript* g) {
    g->transform().setPosition(player()->spine->transform().position());
  }

  bool completeShown() const { return gm()->levelCompletePanel->activeSelf(); }
};

struct Layout {
  int bonusId;
  const char* child;
  bool completesOnLastGem;
};

TEST_F(SpecialLevels, EveryGemPaysFiveOrSixAndTheLastOfABonusLevelWinsItHalfASecondLater) {
  for (const Layout c : {Layout{0, "Bonus-0", true}, Layout{2, "Bonus-1", true},
                         Layout{4, "Bonus-2", true}, Layout{1, "Bonus-Hit", false}}) {
    SCOPED_TRACE(c.child);
    makeWorld();
    openBonus(c.bonusId);
    ASSERT_TRUE(gm()->spawnedLevel->find(c.child)->activeSelf());
    std::vector<diamondScript*> gems = liveGems();
    ASSERT_GE(gems.size(), 4u) << "a bonus layout is a game of gems";
    EXPECT_EQ(state().totalCoinsInLevel, static_cast<int>(gems.size()));

    for (size_t i = 0; i < gems.size(); ++i) {
      const int before = gm()->COINS();
      bringToSpine(gems[i]);
      step(2);  // a physics step falls in every frame or two
      ASSERT_TRUE(gems[i]->isCollected()) << "gem " << i;
      const int paid = gm()->COINS() - before;  // credited when granted, not when it lands
      EXPECT_TRUE(paid == 5 || paid == 6) << paid;
      EXPECT_EQ(gems[i]->coinsPaid(), paid);
      EXPECT_EQ(state().totalCoinsInLevel, static_cast<int>(gems.size() - i - 1));
      const bool last = i + 1 == gems.size();
      // A collected gem goes; the last of a bonus level keeps its object (its win runs on
      // it) and hides only its stone.
      EXPECT_EQ(gems[i]->object().activeSelf(), last && c.completesOnLastGem);
      EXPECT_FALSE(gems[i]->object().find("coin")->activeInHierarchy());
      if (!last) {
        EXPECT_TRUE(state().gameStarted);
      }
    }
    EXPECT_EQ(state().gemsCollected, static_cast<int>(gems.size()));
    step(25);  // 0.45 s after the last gem
    EXPECT_FALSE(completeShown());
    step(8);  // 0.58 s
    EXPECT_EQ(completeShown(), c.completesOnLastGem);
    EXPECT_EQ(state().gameStarted, !c.completesOnLastGem);
    if (!c.completesOnLastGem) {
      step(120);
      EXPECT_FALSE(completeShown()) << "a bonus-hit level's gems only pay";
    }
  }
}

TEST_F(SpecialLevels, TheRoomsLineSaysWhatWinsTheBonusLevel) {
  const struct {
    int bonusId;
    const char* line;
  } cases[] = {{0, "Grab every gem!"}, {1, "Smash every bone!"}, {2, "Grab every gem!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bonusId);
    makeWorld();
    openBonus(c.bonusId, false);
    EXPECT_EQ(gm()->tutorialText->text, c.line);
  }
}

TEST_F(SpecialLevels, TwoGemsTouchedInOneStepEachPayAndCountOnce) {
  openBonus(0);
  std::vector<diamondScript*> gems = liveGems();
  ASSERT_GE(gems.size(), 3u);
  const int count = state().totalCoinsInLevel;
  const int before = gm()->COINS();
  bringToSpine(gems[0]);
  bringToSpine(gems[1]);
  step(2);
  EXPECT_TRUE(gems[0]->isCollected());
  EXPECT_TRUE(gems[1]->isCollected());
  EXPECT_EQ(state().totalCoinsInLevel, count - 2);
  EXPECT_EQ(gm()->COINS() - before, gems[0]->coinsPaid() + gems[1]->coinsPaid());
  EXPECT_GE(gems[0]->coinsPaid() + gems[1]->coinsPaid(), 10);
  // Several limbs inside one gem at once still pay it once.
  bringToSpine(gems[2]);
  step(5);
  EXPECT_EQ(state().totalCoinsInLevel, count - 3);
  EXPECT_EQ(gm()->COINS() - before,
            gems[0]->coinsPaid() + gems[1]->coinsPaid() + gems[2]->coinsPaid());
}

TEST_F(SpecialLevels, GemsIgnoreTheRagdollBeforeTheRun) {
  openBonus(0, false);
  std::vector<diamondScript*> gems = liveGems();
  ASSERT_FALSE(gems.empty());
  bringToSpine(gems[0]);
  step(3);
  EXPECT_FALSE(gems[0]->isCollected());
  EXPECT_EQ(gm()->COINS(), 0);
  // Once the run is on, the ragdoll collects it.
  gm()->startGame();
  step();
  gems[0]->transform().setPosition(eng::Vec3(0.0f, 20.0f, 0.0f));
  step(2);
  EXPECT_FALSE(gems[0]->isCollected());
  bringToSpine(gems[0]);
  step(2);
  EXPECT_TRUE(gems[0]->isCollected());
}

TEST_F(SpecialLevels, ABonusLevelRunsItsClockAndRunningOutWinsIt) {
  openBonus(0);
  ASSERT_TRUE(gm()->isTimerLevel);
  const float t0 = gm()->timer;
  step(30);
  EXPECT_LT(gm()->timer, t0);
  gm()->timer = 0.05f;
  step(10);
  EXPECT_FALSE(state().gameStarted);
  step(60);  // the win shows 1 s after the time ran out
  EXPECT_TRUE(completeShown());
  EXPECT_FALSE(gm()->gameOverPanel->activeSelf());
  EXPECT_FALSE(gm()->RedGlowPanel->activeSelf());
}

}  // namespace

namespace {

using game::BonusLevelHanger;

eng::Rigidbody* headBody(game::Player* p) {
  return p->configureJoints[8]->object().getComponent<eng::Rigidbody>();
}

TEST_F(SpecialLevels, TheBonusHitRagdollHangsLimpByItsHeadWhileTheOutlinePulses) {
  openBonus(1, false);
  auto* hanger = world->findObjectOfType<BonusLevelHanger>();
  ASSERT_NE(hanger, nullptr);
  game::Player* p = player();
  EXPECT_EQ(hanger->joint->connectedBody.get(), headBody(p));
  EXPECT_TRUE(hanger->joint->autoConfigureConnectedAnchor);
  EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kDead);
  EXPECT_NEAR(p->transform().position().y, -1.85f + BonusLevelHanger::kLift, 1e-3f);
  const int weaponLayer = world->layerFromName("Weapon");
  for (eng::Object* o : p->tutorial->children()) EXPECT_EQ(o->layer(), weaponLayer) << o->name();

  // The outline ramps from 0 to about 1.5 and snaps back.
  const auto outline = [&] { return gm()->weaponMaterial->getFloat("_Outline"); };
  float highest = 0.0f;
  int snaps = 0;
  float last = outline();
  for (int f = 0; f < 200; ++f) {
    step();
    const float now = outline();
    EXPECT_GE(now, 0.0f);
    EXPECT_LE(now, BonusLevelHanger::kPulseTop + 2 * kFrame);
    if (now < last) ++snaps;
    highest = std::max(highest, now);
    last = now;
  }
  EXPECT_GT(highest, 1.45f);
  EXPECT_EQ(snaps, 2) << "about every 1.5 s over 3.3 s";

  // Started, the hanger and the body draw on the weapon layer; a fling swings it about the
  // hook, the head held at the rope's length.
  gm()->startGame();
  step(30);
  for (eng::Object* o : hanger->object().children()) EXPECT_EQ(o->layer(), weaponLayer);
  const eng::Vec3 hook = hanger->transform().position();
  const float rope = glm::distance(p->configureJoints[8]->transform().position(), hook);
  fling({-4.0f, 1.0f});
  float widest = 0.0f;
  for (int f = 0; f < 180; ++f) {
    step();
    const eng::Vec3 head = p->configureJoints[8]->transform().position();
    EXPECT_NEAR(glm::distance(head, hook), rope, 0.1f) << "frame " << f;
    widest = std::max(widest, std::abs(head.x - hook.x));
  }
  EXPECT_GT(widest, 0.5f) << "the fling swings it";
  EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kDead) << "a hanging body never stands up";
}

TEST_F(SpecialLevels, SwitchingTheCharacterHangsTheNewOneCharacter21OnItsOwnAnchor) {
  openBonus(1, false);
  auto* hanger = world->findObjectOfType<BonusLevelHanger>();
  ASSERT_NE(hanger, nullptr);
  struct Case {
    int id;
    bool automatic;
  };
  for (const Case c : {Case{21, false}, Case{3, true}, Case{21, false}}) {
    SCOPED_TRACE(c.id);
    game::Player* before = player();
    gm()->setcharacterId(c.id);
    game::Player* now = player();
    ASSERT_NE(now, before);
    before->object().setActive(false);
    now->object().setActive(true);
    step();  // its joints are set up
    hanger->setCharacterstastitics();
    EXPECT_EQ(hanger->joint->connectedBody.get(), headBody(now));
    EXPECT_EQ(hanger->joint->autoConfigureConnectedAnchor, c.automatic);
    if (!c.automatic) {
      EXPECT_EQ(hanger->joint->connectedAnchor, BonusLevelHanger::kOwnAnchor);
    }
    EXPECT_EQ(now->puppetState(), eng::PuppetMaster::kDead);
    const eng::Vec3 hook = hanger->transform().position();
    const float hungAt = glm::distance(now->configureJoints[8]->transform().position(), hook);
    step(90);
    // Hung by the head: the automatic anchor keeps it where it hung; character 21's own
    // anchor draws its head up to the hook.
    const float after = glm::distance(now->configureJoints[8]->transform().position(), hook);
    if (c.automatic) {
      EXPECT_NEAR(after, hungAt, 0.1f);
    } else {
      EXPECT_LT(after, 1.0f);
    }
  }
}

}  // namespace
