// The camera rig on the real game scene: the standing-character rule, both x modes,
// the small room and back, the colour gradient.
#include <cmath>

#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "game/flow/camFollow.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

// Drives the camera rig through a live world frame by frame and compares where it ends up with
// where it should be. The follow tests share one path: rigNearSpine opens the level and fixes the
// rig's distance to the spine, the puppet state decides whether the rig may move, and followMarker
// swaps the target before frames are stepped. rigNearSpine has to come first, because it loads the
// scene the rig belongs to. The room, gradient and offset tests open the scene themselves and call
// the game code directly.
class CameraRig : public GameFixture {
 protected:
  // Opens level 4, starts the run and puts the rig `distance` units (> its depth
  // difference) from the spine.
  game::camFollow* rigNearSpine(float distance) {
    prefs->setInt("level", 4);
    openGame(5);
    gm()->startGame();
    game::camFollow* rig = gm()->camFollow.get();
    const eng::Vec3 spine = gm()->getPlayer()->spine->transform().position();
    // Keep the rig's depth, rise above the spine until `distance` away.
    eng::Vec3 p = rig->transform().position();
    const float dz = p.z - spine.z;
    // With x aligned, only height and depth separate the two points, so a distance of 3 and a dz
    // of 2 need a rise of sqrt(9 - 4), about 2.24. A distance below |dz| would take the root of a
    // negative number.
    p = eng::Vec3(spine.x, spine.y + std::sqrt(distance * distance - dz * dz), p.z);
    rig->transform().setPosition(p);
    EXPECT_NEAR(glm::distance(p, spine), distance, 1e-4f);
    return rig;
  }
  // A stand-in target at `p`, so the character's own motion does not matter.
  void followMarker(game::camFollow& rig, eng::Vec3 p) {
    // Each call creates another marker and leaves the earlier one in the world; only the rig's
    // target changes.
    eng::Object* marker = world->createObject("marker");
    marker->transform().setPosition(p);
    rig.target = marker;
  }
};

TEST_F(CameraRig, StandingCharacterThreeUnitsAwayHoldsTheCameraALimpOneMovesIt) {
  game::camFollow* rig = rigNearSpine(3.0f);
  game::Player* p = gm()->getPlayer();
  ASSERT_EQ(p->puppetState(), eng::PuppetMaster::kAlive);
  const eng::Vec3 start = rig->transform().position();
  step(60);
  EXPECT_EQ(rig->transform().position(), start);

  // The test changes nothing but the puppet state here, so the movement that follows comes from
  // the character going limp.
  p->setPuppetState(eng::PuppetMaster::kDead);
  step(30);
  EXPECT_GT(glm::distance(rig->transform().position(), start), 0.01f);
  EXPECT_FLOAT_EQ(rig->transform().position().z, rig->defaultPos.z);
}

TEST_F(CameraRig, WithoutXFollowingTheRigStaysNearTheCentreLine) {
  for (float x : {-4.0f, -0.1f, 0.0f, 3.5f}) {
    SCOPED_TRACE(x);
    // A fresh world per case keeps the previous case's rig position, target and dead puppet from
    // leaking in.
    makeWorld();
    game::camFollow* rig = rigNearSpine(3.0f);
    ASSERT_FALSE(rig->isFollowInx);
    gm()->getPlayer()->setPuppetState(eng::PuppetMaster::kDead);
    followMarker(*rig, {x, 3.0f, 0.0f});
    // Sampling every 6 frames over 120 also catches a rig that overshoots the band and comes back.
    for (int i = 0; i < 20; ++i) {
      step(6);
      EXPECT_LE(std::abs(rig->transform().position().x), 0.15f + 1e-5f);
    }
    // -4 becomes -0.15 and 3.5 becomes 0.15, while -0.1 and 0 lie inside the band and are kept.
    const float expected = std::clamp(x, -0.15f, 0.15f);
    EXPECT_NEAR(rig->transform().position().x, expected, 0.02f);
  }
}

TEST_F(CameraRig, XFollowingTracksTheTargetWithinTheClampOnUnscaledTime) {
  game::camFollow* rig = rigNearSpine(3.0f);
  rig->isFollowInx = true;
  rig->xClamp = {-1.0f, 1.0f};
  gm()->getPlayer()->setPuppetState(eng::PuppetMaster::kDead);
  followMarker(*rig, {3.0f, 3.0f, 0.0f});
  world->time().timeScale = 0.1f;  // a break shot's slow motion does not slow the x tween
  // At 60 frames a second this is 0.75 s of real time but only 0.075 s of scaled time, too little
  // for a tween on the game clock to arrive.
  step(45);
  EXPECT_NEAR(rig->transform().position().x, 1.0f, 0.05f);
  world->time().timeScale = 1.0f;
  followMarker(*rig, {-0.4f, 3.0f, 0.0f});
  step(60);
  EXPECT_NEAR(rig->transform().position().x, -0.4f, 0.05f);
}

TEST_F(CameraRig, SmallRoomTakesTheRigToItsPoseAndNormalRoomBringsItBack) {
  prefs->setInt("level", 4);
  openGame(5);
  gameManager* m = gm();
  ASSERT_TRUE(m->smallLevel);
  ASSERT_TRUE(m->smallLevelCamRef);
  // Without this precondition the later check that the small room is active would prove nothing.
  ASSERT_FALSE(m->smallLevel->activeSelf());
  game::camFollow* rig = m->camFollow.get();
  eng::Object* rigParent = rig->object().parent();
  const eng::Vec3 before = rig->transform().position();
  const float spineY = m->getPlayer()->spine->transform().position().y;

  m->toggleSmallRoom();
  EXPECT_EQ(m->normalRoomCamera, before);
  EXPECT_FALSE(m->spawnedLevel->activeSelf());
  EXPECT_TRUE(m->smallLevel->activeSelf());
  EXPECT_FALSE(rig->enabled());
  EXPECT_EQ(rig->object().parent(), rigParent);
  const eng::Vec3 pose = m->smallLevelCamRef->transform().position();
  EXPECT_LT(glm::distance(rig->transform().position(), pose), 1e-4f);
  EXPECT_EQ(rig->defaultPos, rig->transform().position());
  // The small room is a real room: the standing character stays on its floor.
  step(60);
  EXPECT_NEAR(m->getPlayer()->spine->transform().position().y, spineY, 0.3f);
  EXPECT_LT(glm::distance(rig->transform().position(), pose), 1e-4f);  // no following

  m->NormalRoom();
  EXPECT_TRUE(m->spawnedLevel->activeSelf());
  EXPECT_FALSE(m->smallLevel->activeSelf());
  EXPECT_FALSE(rig->enabled());
  // The rooms swap at once, but the rig needs about a second to return and is still disabled right
  // after the call.
  step(62);
  EXPECT_LT(glm::distance(rig->transform().position(), before), 1e-4f);
  EXPECT_TRUE(rig->enabled());
}

TEST_F(CameraRig, ColourGradientSpreadsItsKeysOverZeroToOne) {
  openGame();
  gameManager* m = gm();
  m->multiplierColor = {eng::Color(1, 0, 0, 1), eng::Color(0, 0, 1, 1), eng::Color(0, 1, 0, 1)};
  EXPECT_EQ(m->getColor(0.0f), eng::Color(1, 0, 0, 1));
  EXPECT_EQ(m->getColor(0.5f), eng::Color(0, 0, 1, 1));
  EXPECT_EQ(m->getColor(1.0f), eng::Color(0, 1, 0, 1));
  // Three keys sit at 0, 0.5 and 1, so 0.25 is halfway from red to blue.
  EXPECT_EQ(m->getColor(0.25f), eng::Color(0.5f, 0, 0.5f, 1));
  // Past the end the last key holds.
  EXPECT_EQ(m->getColor(2.0f), eng::Color(0, 1, 0, 1));
}

TEST_F(CameraRig, MiniGameOffsetAndRecalculatedOffsetKeepTheHeight) {
  openGame(5);
  game::camFollow* rig = gm()->camFollow.get();
  rig->enableMiniGameCamera();
  EXPECT_EQ(rig->offset, eng::Vec3(0.0f, -2.0f, 3.56f));
  // Taken as target minus rig, with no frame stepped before the comparison, so neither has moved.
  const eng::Vec3 d = rig->target->transform().position() - rig->transform().position();
  rig->recalculateOffset();
  EXPECT_EQ(rig->offset, d);
  rig->calculateOffset();
  // Unlike recalculateOffset, this one zeroes the vertical part.
  EXPECT_EQ(rig->offset, eng::Vec3(d.x, 0.0f, d.z));
}

}  // namespace
