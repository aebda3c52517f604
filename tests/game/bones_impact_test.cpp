// Bone impacts and damage on the real game scene: how many bones a hit breaks by level,
// difficulty and level kind, the one-second gate, the impact effects and the hit flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/haptics.h"
#include "engine/puppet/puppet.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphic.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/ragdoll/boneScript.h"
#include "game/rewards/GemMagnetEffect.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;
using game::SkeletonBreakLogic;

constexpr int kHead = 8;

class BoneImpacts : public GameFixture {
 protected:
  /// Opens a normal level and starts the run.
  void play(int level, int difficulty = 1) {
    prefs->setInt("level", level);
    openGame();
    ASSERT_TRUE(state().isNormalLevel()) << "level " << level << " is not a normal level";
    state().gameDifficulty = difficulty;
    gm()->startGame();
    step(2);
    ASSERT_TRUE(state().gameStarted);
    p = player();
    ASSERT_NE(p, nullptr);
  }

  eng::Collider& collider(int bone) {
    return *p->configureJoints[static_cast<size_t>(bone)]->object().getComponent<eng::Collider>();
  }
  /// An obstacle touching bone `bone` from just in front of it.
  void hit(int bone, const std::string& breakBy = "") {
    eng::Collider& c = collider(bone);
    p->CollideBone(c, c.transform().position() + eng::Vec3(0.3f, 0.2f, -0.5f), breakBy);
  }
  int broken() const { return static_cast<int>(p->alreadyBreaked.size()); }
  int countNamed(const std::string& name) const {
    const auto all = world->allObjects();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](eng::Object* o) {
      return o->name() == name && !o->pendingDestroy();
    }));
  }
  /// Steps until counted hits are let through again. The gate re-arms after 1 s of game
  /// time, which the slow motion of a break shot stretches.
  void waitForGate() {
    for (int i = 0; i < 600 && !p->getSecondImpact; ++i) step();
    ASSERT_TRUE(p->getSecondImpact);
    step(2);
  }
  bool boneMarkerActive(int bone) {
    return p->configureJoints[static_cast<size_t>(bone)]->object().find("bone")->activeSelf();
  }

  game::Player* p = nullptr;
};

TEST_F(BoneImpacts, LevelOneBreaksSixThenGatesASecondThenBreaksTheRestAndWins) {
  play(1);
  hit(kHead);
  const std::vector<std::string> firstSix(kBoneTable.begin(), kBoneTable.begin() + 6);
  EXPECT_EQ(p->alreadyBreaked, firstSix);
  EXPECT_EQ(gm()->BoneCount(), 5);
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(kBoneTable[static_cast<size_t>(i)]);
    EXPECT_EQ(boneMarkerActive(i), i >= 6);
    EXPECT_EQ(p->bones[static_cast<size_t>(i)]->object().activeSelf(), i >= 6);
  }
  EXPECT_FALSE(p->getSecondImpact);
  EXPECT_TRUE(p->isInvoking("AllowSecondImpact"));

  step(30);  // half a second: the gate is still shut
  hit(kHead);
  EXPECT_EQ(broken(), 6);
  EXPECT_EQ(gm()->BoneCount(), 5);

  waitForGate();
  hit(kHead);
  EXPECT_EQ(p->alreadyBreaked, kBoneTable);
  EXPECT_EQ(gm()->BoneCount(), 0);
  EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kDead);
  EXPECT_FALSE(state().gameStarted) << "the level-complete sequence did not start";
}

TEST_F(BoneImpacts, LevelsTwoAndThreeNeedFourCountedHits) {
  for (int level : {2, 3}) {
    SCOPED_TRACE(level);
    makeWorld();
    play(level);
    std::vector<int> counts;
    for (int n = 0; n < 4; ++n) {
      hit(n % 2 == 0 ? kHead : 0);
      counts.push_back(gm()->BoneCount());
      waitForGate();
    }
    EXPECT_EQ(counts, (std::vector<int>{8, 5, 2, 0}));
  }
}

TEST_F(BoneImpacts, CountedHitsFromLevelFourFollowTheDifficulty) {
  struct Case {
    int difficulty;
    std::vector<int> breaks;
  };
  const Case cases[] = {{2, {1, 2, 1, 2}}, {3, {2, 2, 2}}, {4, {3, 3, 3}}, {7, {1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    makeWorld();
    play(4, c.difficulty);
    std::vector<int> breaks;
    for (size_t n = 0; n < c.breaks.size(); ++n) {
      const int before = gm()->BoneCount();
      hit(kHead);
      breaks.push_back(before - gm()->BoneCount());
      hit(kHead);  // inside the second: dropped, and it must not advance the alternation
      waitForGate();
    }
    EXPECT_EQ(breaks, c.breaks);
  }
}

TEST_F(BoneImpacts, FromLevelFourAtDifficultyOneTheHitBoneBreaksOnce) {
  play(4);
  hit(kHead, "fire");
  EXPECT_EQ(p->alreadyBreaked, std::vector<std::string>{"mixamorig:Head"});
  EXPECT_EQ(gm()->BoneCount(), 10);
  EXPECT_FALSE(boneMarkerActive(kHead));
  EXPECT_FALSE(p->bones[kHead]->object().activeSelf());
  EXPECT_EQ(haptics->lightImpacts(), 1);

  // While the head's break shot shows, a hit on another bone is ignored whole.
  SkeletonBreakLogic* view = gm()->skeletonCam[static_cast<size_t>(gm()->characterId())].get();
  ASSERT_TRUE(view->isRendering);
  const int bloodBefore = countNamed("Blood");
  hit(1);
  EXPECT_EQ(gm()->BoneCount(), 10);
  EXPECT_EQ(countNamed("Blood"), bloodBefore);
  EXPECT_EQ(haptics->lightImpacts(), 1);

  step(90);  // the shot is over; no one-second gate on this path, only the bone's marker
  ASSERT_FALSE(view->isRendering);
  hit(kHead);
  EXPECT_EQ(gm()->BoneCount(), 10);
  hit(1);
  EXPECT_EQ(gm()->BoneCount(), 9);
  EXPECT_EQ(p->alreadyBreaked.back(), "mixamorig:LeftUpLeg");
}

TEST_F(BoneImpacts, AMultiplierContactBreaksEveryBoneOnceAGateHasFired) {
  prefs->setInt("level", 2);
  openGame();
  gm()->LoadMultiplierLevel();
  stepUntilReloaded();
  ASSERT_TRUE(state().isMultiplierLevel);
  step(180);  // the banner hides itself
  gm()->startGame();
  step(2);
  p = player();
  ASSERT_TRUE(state().gameStarted);
  // Before a gate a contact is felt and breaks nothing: no touch short of a gate ends it.
  hit(kHead);
  EXPECT_EQ(gm()->BoneCount(), 11);
  EXPECT_EQ(haptics->lightImpacts(), 1);
  // A gate's copy is out: now any contact breaks every bone left.
  p->spawnMiniPlayers(p->spine, eng::Vec3(0.0f), 1, false);
  ASSERT_EQ(state().miniPlayersAlive(), 1);
  hit(0);
  EXPECT_EQ(gm()->BoneCount(), 0);
  EXPECT_EQ(p->alreadyBreaked, kBoneTable);
  EXPECT_EQ(haptics->lightImpacts(), 2);
  // Every contact counts, with no gate; nothing is left to break.
  hit(1);
  EXPECT_EQ(gm()->BoneCount(), 0);
  EXPECT_EQ(haptics->lightImpacts(), 3);
}

TEST_F(BoneImpacts, BloodFollowsTheTunableButTheFlashAndPulseAlwaysPlay) {
  for (bool blood : {true, false}) {
    SCOPED_TRACE(blood);
    makeWorld();
    game::Settings::of(*world)->set(game::Setting::Blood, blood ? 1.0f : 0.0f);
    play(1);
    hit(kHead);
    EXPECT_EQ(countNamed("Blood"), blood ? 1 : 0);
    EXPECT_TRUE(tweens->isTweening("turnred"));
    EXPECT_EQ(haptics->lightImpacts(), 1);
    EXPECT_EQ(countNamed("BodySlam"), 0) << "an obstacle hit has no body slam";
    step(2.2f / kFrame);
    EXPECT_EQ(countNamed("Blood"), 0) << "the blood copy outlived its 2 s";
  }
}

TEST_F(BoneImpacts, BloodTakesTheCharactersColourAndAWeaponHitAddsABodySlam) {
  play(1);
  state().isbreakByWeapon = true;
  hit(kHead);
  eng::Object* blood = world->find("Blood");
  ASSERT_NE(blood, nullptr);
  auto* ps = blood->getComponent<eng::ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->material->color(), p->bloodColor);
  // The spray looks from the hit bone towards the attacker.
  const eng::Vec3 towards = glm::normalize(eng::Vec3(0.3f, 0.2f, -0.5f));
  EXPECT_GT(glm::dot(blood->transform().forward(), towards), 0.999f);

  eng::Object* slam = world->find("BodySlam");
  ASSERT_NE(slam, nullptr);
  EXPECT_EQ(slam->transform().localScale(), eng::Vec3(0.4f));
  EXPECT_EQ(slam->transform().position(), blood->transform().position());
  step(70);
  EXPECT_EQ(countNamed("BodySlam"), 0) << "the body slam outlived its 1 s";
}

TEST_F(BoneImpacts, TheHitFlashRunsOnRealTimeThroughTheDipAndRestoresTheSkin) {
  play(1);
  const eng::Color skin1 = p->myColor1, skin2 = p->myColor2;
  hit(kHead);
  step(6);  // 0.1 s of real time, deep inside the slow motion
  ASSERT_LT(world->time().timeScale, 0.5f);
  const eng::Color mid = p->characterMaterial->getColor("_Color");
  EXPECT_GT(mid.r, 0.9f);
  EXPECT_LT(mid.g, 0.8f) << "the flash is not on its way to red";
  // A second flash request while one runs is dropped.
  p->getWeaponImpact(5.0f);
  step(24);  // 0.5 s real: 0.2 s to red and 0.2 s back, then the colours come back
  EXPECT_FALSE(tweens->isTweening("turnred"));
  EXPECT_FALSE(tweens->isTweening("turnwhite"));
  EXPECT_EQ(p->characterMaterial->getColor("_Color"), eng::Color(1.0f));
  EXPECT_EQ(p->getMaterialColor(1), skin1);
  EXPECT_EQ(p->getMaterialColor(2), skin2);
}

TEST_F(BoneImpacts, BrokenBonesTurnTheirIconRed) {
  play(1);
  ASSERT_TRUE(gm()->boneUi) << "the game scene has no bone panel";
  hit(kHead);
  for (size_t i = 0; i < kBoneTable.size(); ++i) {
    SCOPED_TRACE(kBoneTable[i]);
    eng::Object* icon = gm()->boneUi->find(kBoneTable[i]);
    ASSERT_TRUE(icon && icon->getComponent<eng::Image>());
    const bool red = icon->getComponent<eng::Image>()->color == eng::Color(1, 0, 0, 1);
    EXPECT_EQ(red, i < 6);
  }
}

TEST_F(BoneImpacts, LengthBreaksSkipBonesAlreadyBroken) {
  play(4);
  hit(0);  // the hips
  ASSERT_EQ(p->alreadyBreaked, std::vector<std::string>{"mixamorig:Hips"});
  step(90);
  p->DisableBonesByLength(1, "electric");
  EXPECT_EQ(p->alreadyBreaked.back(), "mixamorig:LeftUpLeg");
  EXPECT_EQ(gm()->BoneCount(), 9);
  p->DisableBonesByLength(40, "");
  EXPECT_EQ(gm()->BoneCount(), 0);
  EXPECT_EQ(broken(), 11);
}

TEST_F(BoneImpacts, BonusHitContactsSpawnDiamondsAtMostEveryThirdOfASecond) {
  prefs->setInt("level", 2);
  openGame();
  gm()->LoadBonusHitLevel();
  stepUntilReloaded();
  ASSERT_TRUE(state().isBonusHitLevel);
  step(180);
  gm()->startGame();
  step(2);
  p = player();
  game::GemMagnetEffect* gems = gm()->GemMagnetEffect.get();
  ASSERT_NE(gems, nullptr);
  auto inFlight = [gems] {
    int n = 0;
    for (eng::Object* c : gems->_gemparent->children()) n += c->name() == "FlyingCoin";
    return n;
  };
  hit(kHead);
  EXPECT_FALSE(p->isSpawn);
  EXPECT_TRUE(p->isInvoking("resetFlag"));
  // The contact flies 5 or 6 coins; a scripted break 5 or 6 for each bone; each pays 1.
  const int fromContact = inFlight();
  EXPECT_GE(fromContact, 5);
  EXPECT_LE(fromContact, 6);
  p->DisableBonesByLength(2, "");
  const int flying = inFlight();
  EXPECT_GE(flying - fromContact, 10);
  EXPECT_LE(flying - fromContact, 12);
  step(10);
  EXPECT_FALSE(p->isSpawn);
  step(60);  // 0.3 s of game time, stretched by the dip
  EXPECT_TRUE(p->isSpawn);
  for (int f = 0; f < 600 && inFlight() > 0; ++f) step();
  EXPECT_EQ(gm()->COINS(), flying);
}

}  // namespace
