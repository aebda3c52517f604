// The small presentation pieces on the real content: the start scene moving on to the
// game, the start button's shine sweeping (without a break when it has no pause), a
// billboard facing the camera's way, the rotation lock of an animated body, the
// developer's room key and the follower.
#include <cmath>
#include <string>
#include <vector>

#include "engine/puppet/animator.h"
#include "engine/render/camera.h"
#include "game/ragdoll/infinityTut.h"
#include "game/rewards/AnimationStateBehaviour.h"
#include "game/rewards/Billboard.h"
#include "game/rewards/shine.h"
#include "tests/game/game_fixture.h"

namespace {

class PresentationTest : public GameFixture {};

TEST_F(PresentationTest, TheStartSceneOpensTheGameSceneAfterASecond) {
  world->loadSceneNow(0);
  step(55);
  EXPECT_EQ(world->activeSceneIndex(), 0);
  EXPECT_EQ(gm(), nullptr);
  step(10);
  EXPECT_EQ(world->activeSceneIndex(), 2);
  step();
  EXPECT_NE(gm(), nullptr);
}

struct ShineCase {
  const char* name;
  float minDelay, maxDelay, speed;
  int fewest, most;  // sweeps begun in 6 s
  bool rests;        // the highlight waits at the edge between sweeps (the shorter delay)
};

class ShineSweeps : public PresentationTest, public testing::WithParamInterface<ShineCase> {};

TEST_P(ShineSweeps, TheStartButtonsHighlightSweepsAcrossAgainAndAgain) {
  const ShineCase c = GetParam();
  prefs->setInt("level", 1);
  world->loadSceneNow(firstScene);
  game::shine* s = world->find("Canvas/WelcomeScreen/StartButton")->getComponent<game::shine>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->shineT);
  s->minDelay = c.minDelay;
  s->maxDelay = c.maxDelay;
  s->speed = c.speed;
  const float offset = s->offset;
  int longestRest = 0, run = 0;
  float last = -offset;
  bool backwardsOnlyAtAJump = true;
  for (int f = 0; f < 360; ++f) {
    step();
    const float x = s->shineT->transform().localPosition().x;
    EXPECT_GE(x, -offset - 1e-3f);
    EXPECT_LE(x, offset + 1e-3f);
    // Within a sweep it only moves on; it goes back only to start the next one.
    if (x < last - 1e-3f && x > -offset + 1.0f) backwardsOnlyAtAJump = false;
    run = x <= -offset + 1e-3f ? run + 1 : 0;
    longestRest = std::max(longestRest, run);
    last = x;
  }
  EXPECT_TRUE(backwardsOnlyAtAJump);
  EXPECT_GE(s->sweeps(), c.fewest);
  EXPECT_LE(s->sweeps(), c.most);
  if (c.rests)
    EXPECT_GE(longestRest, static_cast<int>(std::min(c.minDelay, c.maxDelay) * 60.0f) - 2);
  else
    EXPECT_LE(longestRest, 2) << "a shine with no pause sweeps without a break";
}

INSTANTIATE_TEST_SUITE_P(
    Delays, ShineSweeps,
    testing::Values(ShineCase{"content", 1.2f, 2.6f, 0.7f, 2, 4, true},
                    ShineCase{"zero_delays", 0.0f, 0.0f, 0.7f, 8, 10, false},
                    ShineCase{"equal_delays", 0.5f, 0.5f, 0.5f, 6, 7, true},
                    ShineCase{"reversed_range", 1.0f, 0.5f, 0.5f, 4, 6, true},
                    // A sweep of no length lands at once: one a frame, never a hang.
                    ShineCase{"no_time_at_all", 0.0f, 0.0f, 0.0f, 300, 361, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PresentationTest, ABillboardFacesTheWayTheCameraFaces) {
  prefs->setInt("level", 1);
  openGame(2);
  eng::Object* sign = world->createObject("sign");
  sign->transform().setPosition({1.0f, 2.0f, 0.0f});
  sign->addComponent<game::Billboard>();
  eng::Transform& cam = eng::Camera::main(*world)->transform();
  for (const eng::Vec3 euler : {eng::Vec3(0, 0, 0), eng::Vec3(20, -35, 0), eng::Vec3(-10, 60, 0)}) {
    cam.setRotation(eng::eulerDegrees(euler));
    step();
    EXPECT_NEAR(glm::dot(sign->transform().forward(), cam.forward()), 1.0f, 1e-4f);
  }
}

struct LockCase {
  const char* name;
  bool coverAll;  // attached to every pose, or to one the body never plays
  bool upright;
};

class RotationLock : public PresentationTest, public testing::WithParamInterface<LockCase> {};

TEST_P(RotationLock, TheLockedBodyIsUprightAgainAfterEveryFrameOfItsPoses) {
  const LockCase c = GetParam();
  prefs->setInt("level", 1);
  openGame(5);
  eng::Animator* animator = player()->puppetAnimator.get();
  ASSERT_NE(animator, nullptr);
  auto* lock = animator->object().addComponent<game::AnimationStateBehaviour>();
  if (!c.coverAll) lock->states = {"a pose nobody plays"};
  const eng::Quat turned = eng::eulerDegrees({0, 40, 10});
  for (int i = 0; i < 3; ++i) {
    animator->transform().setLocalRotation(turned);
    step();
    const float d =
        std::abs(glm::dot(animator->transform().localRotation(), eng::Quat(1, 0, 0, 0)));
    if (c.upright)
      EXPECT_NEAR(d, 1.0f, 1e-5f);
    else
      EXPECT_NEAR(std::abs(glm::dot(animator->transform().localRotation(), turned)), 1.0f, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(States, RotationLock,
                         testing::Values(LockCase{"every_pose", true, true},
                                         LockCase{"another_pose", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct RoomKeyCase {
  const char* name;
  bool developer;
  bool swaps;
};

class RoomKey : public PresentationTest, public testing::WithParamInterface<RoomKeyCase> {};

TEST_P(RoomKey, XBringsTheLevelsRoomBackOnlyInDeveloperMode) {
  const RoomKeyCase c = GetParam();
  developerMode = c.developer;
  makeWorld();
  prefs->setInt("level", 1);
  openGame(2);
  gm()->toggleSmallRoom();
  step();
  ASSERT_TRUE(gm()->smallLevel->activeSelf());
  ASSERT_FALSE(gm()->spawnedLevel->activeSelf());
  script->at(world->time().frameCount + 1).key(eng::Key::X);
  step(3);
  EXPECT_EQ(gm()->smallLevel->activeSelf(), !c.swaps);
  EXPECT_EQ(gm()->spawnedLevel->activeSelf(), c.swaps);
}

INSTANTIATE_TEST_SUITE_P(Modes, RoomKey,
                         testing::Values(RoomKeyCase{"developer", true, true},
                                         RoomKeyCase{"player", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PresentationTest, TheFollowerStaysOnItsTarget) {
  prefs->setInt("level", 1);
  openGame(2);
  eng::Object* target = world->createObject("target");
  eng::Object* hint = world->createObject("hint");
  hint->addComponent<game::infinityTut>()->follow = target;
  for (const eng::Vec3 p : {eng::Vec3(1, 2, 3), eng::Vec3(-4, 0.5f, 0)}) {
    target->transform().setPosition(p);
    step();
    EXPECT_EQ(hint->transform().position(), p);
  }
  world->destroy(target);
  step(2);
  EXPECT_EQ(hint->transform().position(), eng::Vec3(-4, 0.5f, 0));  // stays where it was
}

}  // namespace
