// The fling: press on the screen, drag, release; the spine takes an impulse of
// direction * force * min(drag, 6) with no depth component.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/random.h"
#include "tests/game/ragdoll_fixture.h"

namespace game::test {
namespace {

class RagdollFling : public RagdollRoom {};

struct DragCase {
  eng::Vec2 drag;  // world units along camera right and up
  bool flings;
};

class RagdollDrag : public RagdollRoom, public testing::WithParamInterface<DragCase> {};

TEST_P(RagdollDrag, ImpulseFollowsTheDragAndStopsGrowingAtSixUnits) {
  const DragCase c = GetParam();
  build();
  run(0.5f);
  const eng::Vec3 before = momentum();
  drag(c.drag);

  const eng::Vec3 d = worldDrag(c.drag);
  const float len = glm::length(d);
  eng::Vec3 expected = d / len * 100.0f * std::min(len, 6.0f);
  expected.z = 0.0f;
  if (c.flings) {
    EXPECT_NEAR(player->dirForce.x, expected.x, 0.5f);
    EXPECT_NEAR(player->dirForce.y, expected.y, 0.5f);
    EXPECT_EQ(player->dirForce.z, 0.0f);
    EXPECT_LE(glm::length(player->dirForce), 600.0f + 0.5f);
    EXPECT_EQ(puppetState(), 1);
  }
  // The impulse lands at the next physics step: the ragdoll's momentum jumps by it.
  frame();
  frame();
  const eng::Vec3 gained = momentum() - before;
  if (c.flings) {
    // Gravity, the floor and the pins of the standing puppet add a little on top.
    EXPECT_NEAR(gained.x, expected.x, 90.0f);
    EXPECT_NEAR(gained.y, expected.y, 90.0f);
    EXPECT_NEAR(gained.z, 0.0f, 20.0f);
  } else {
    EXPECT_LT(glm::length(gained), 60.0f);
    EXPECT_NE(puppetState(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drags, RagdollDrag,
    testing::Values(DragCase{{0.5f, 0.0f}, false}, DragCase{{0.0f, -0.9f}, false},
                    DragCase{{3.0f, 0.0f}, true}, DragCase{{0.0f, 6.0f}, true},
                    DragCase{{-6.0f, 0.0f}, true}, DragCase{{10.0f, 0.0f}, true},
                    DragCase{{7.0f, 7.0f}, true}, DragCase{{-2.4f, 3.2f}, true}));

TEST_F(RagdollFling, HoldingDrawsTheAimingLineAndReleaseHidesIt) {
  build();
  run(0.2f);
  eng::LineRenderer* line = player->lineRenderer.get();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->enabled());

  press(screenAt({0, 0}));
  frame();
  moveTo(screenAt({2.0f, 1.0f}));
  frame();
  ASSERT_TRUE(line->enabled());
  ASSERT_EQ(line->positionCount(), 2);
  const eng::Vec3 base = root->transform().position();
  EXPECT_NEAR(glm::distance(line->getPosition(0), base), 0.0f, 0.01f);
  EXPECT_NEAR(glm::distance(line->getPosition(1), base + worldDrag({2.0f, 1.0f})), 0.0f, 0.01f);

  release(screenAt({2.0f, 1.0f}));
  frame();
  EXPECT_FALSE(line->enabled());
  EXPECT_FALSE(player->tutorial->activeSelf());
}

TEST_F(RagdollFling, ReleaseWithAPanelOpenDoesNothing) {
  build();
  run(0.5f);
  press(screenAt({0, 0}));
  frame();
  moveTo(screenAt({5.0f, 0.0f}));
  frame();
  ASSERT_TRUE(player->lineRenderer->enabled());

  gm->setisUIClosed(false);  // a panel opened while the finger was down
  const eng::Vec3 before = momentum();
  release(screenAt({5.0f, 0.0f}));
  frame();
  frame();
  EXPECT_EQ(player->dirForce, eng::Vec3(0.0f));
  EXPECT_TRUE(player->lineRenderer->enabled());
  EXPECT_LT(glm::length(momentum() - before), 60.0f);
  EXPECT_NE(puppetState(), 1);
}

TEST_F(RagdollFling, NothingFlingsBeforeTheRunOrWhileControlIsBlocked) {
  build();
  run(0.5f);
  state().gameStarted = false;
  drag({6.0f, 0.0f});
  EXPECT_EQ(player->dirForce, eng::Vec3(0.0f));
  EXPECT_FALSE(player->lineRenderer->enabled());

  state().gameStarted = true;
  player->blockControl = true;
  drag({6.0f, 0.0f});
  EXPECT_EQ(player->dirForce, eng::Vec3(0.0f));
  EXPECT_NE(puppetState(), 1);

  player->blockControl = false;
  drag({6.0f, 0.0f});
  EXPECT_NEAR(player->dirForce.x, 600.0f, 0.5f);
}

// Same seed, same finger: the same final pose, to the bit.
TEST_F(RagdollFling, TheSameFlingEndsInTheSamePose) {
  auto fling = [this] {
    eng::Random::shared().seed(7);
    build();
    run(0.3f);
    drag({5.0f, 3.0f});
    run(3.0f);
    std::vector<float> pose;
    for (auto& j : player->configureJoints) {
      const eng::Vec3 p = j->transform().position();
      const eng::Quat q = j->transform().rotation();
      pose.insert(pose.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return pose;
  };
  const std::vector<float> first = fling();
  makeWorld();
  EXPECT_EQ(fling(), first);
}

// Hard flings in every direction: no part ever leaves the room (continuous collision),
// the ragdoll travels, and it comes to rest without jitter.
class RagdollHardFling : public RagdollRoom, public testing::WithParamInterface<eng::Vec2> {};

TEST_P(RagdollHardFling, StaysInsideTheRoomAndComesToRest) {
  const eng::Vec2 dir = GetParam();
  build(dir.x > 0 ? "Characters/Character-20" : "Characters/Character-6");
  run(0.3f);
  const eng::Vec3 start = player->spine->transform().position();
  drag(glm::normalize(dir) * 10.0f);

  constexpr float kSink = 0.15f;
  float travelled = 0.0f;
  std::string outside;
  for (int f = 0; f < 6 * 60 && outside.empty(); ++f) {
    frame();
    for (auto& j : player->configureJoints) {
      const eng::Vec3 p = j->transform().position();
      // A limb may sink into a surface for a step on a hard hit; passing through is
      // its centre getting further in than the thickest part (the trunk) is deep.
      if (std::abs(p.x) >= kRoomHalfWidth + kSink || p.y <= kFloorY - kSink ||
          p.y >= kCeilingY + kSink || std::abs(p.z) >= kRoomHalfDepth + kSink)
        outside = testing::PrintToString(j->object().name()) + " at " +
                  testing::PrintToString(std::vector<float>{p.x, p.y, p.z}) + " after " +
                  std::to_string(f) + " frames";
    }
    travelled = std::max(travelled, glm::distance(start, player->spine->transform().position()));
  }
  EXPECT_EQ(outside, "");
  for (auto& j : player->configureJoints) {
    const eng::Vec3 p = j->transform().position();
    EXPECT_TRUE(std::abs(p.x) < kRoomHalfWidth && p.y > kFloorY && std::abs(p.z) < kRoomHalfDepth)
        << j->object().name() << " rests at " << p.x << ", " << p.y << ", " << p.z;
  }
  EXPECT_GT(travelled, 2.5f);
  // At rest: nothing left moving, and it stays put over another second.
  EXPECT_LT(fastestBody(), 0.3f);
  const eng::Vec3 rest = player->spine->transform().position();
  run(1.0f);
  EXPECT_LT(glm::distance(rest, player->spine->transform().position()), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Directions, RagdollHardFling,
                         testing::Values(eng::Vec2(1, 0), eng::Vec2(-1, 0), eng::Vec2(0, 1),
                                         eng::Vec2(1, 1), eng::Vec2(-1, 1), eng::Vec2(1, -1),
                                         eng::Vec2(-1, -0.3f)));

}  // namespace
}  // namespace game::test
