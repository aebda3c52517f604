// Objects that move in physics steps are drawn where they are at the frame's time,
// between their last two steps, while everything outside the drawing pass sees the
// stepped pose.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"

namespace eng {
namespace {

// Moves an object 1 m along x in every physics step, the way physics moves a body.
class Stepper : public System {
 public:
  explicit Stepper(Object* o) : object(o) {}
  void fixedStep(World&, float) override {
    if (object) object->transform().setPosition(object->transform().position() + move);
  }
  Ref<Object> object;
  Vec3 move{1, 0, 0};
};

// Writes down where things are while the frame is drawn.
class DrawLog : public System {
 public:
  void render(World&) override {
    if (watched) seen.push_back(watched->transform().position());
    if (child) childSeen.push_back(child->transform().position());
  }
  Ref<Object> watched, child;
  std::vector<Vec3> seen, childSeen;
};

struct Fixture {
  World world;
  Object* body = world.createObject("body");
  Object* mesh = world.createObject("mesh", body);
  DrawLog* log = nullptr;
  Fixture() {
    mesh->transform().setLocalPosition({0, 1, 0});
    world.emplace<Stepper>(body);
    log = world.emplace<DrawLog>();
    log->watched = body;
    log->child = mesh;
    world.drawBetweenSteps(*body);
  }
};

TEST(DrawBetweenSteps, FramesBetweenStepsDrawTheStepPartWayThenRestoreIt) {
  Fixture f;
  // Steps of 0.02 s, frames of 0.005 s: four frames to a step.
  f.world.step(0.02f);  // one step: x 0 -> 1, drawn at the step's start (fraction 0)
  for (int i = 0; i < 3; ++i) f.world.step(0.005f);
  ASSERT_EQ(f.log->seen.size(), 4u);
  const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(f.log->seen[i].x, expected[i], 1e-4f) << "frame " << i;
    // A child is drawn with its parent.
    EXPECT_NEAR(f.log->childSeen[i].x, expected[i], 1e-4f);
    EXPECT_NEAR(f.log->childSeen[i].y, 1.0f, 1e-5f);
  }
  // Outside the drawing pass the pose is the stepped one, and game code's cache of
  // world versions never saw a change.
  EXPECT_EQ(f.body->transform().position(), Vec3(1, 0, 0));
  EXPECT_EQ(f.mesh->transform().position(), Vec3(1, 1, 0));
  const uint64_t version = f.body->transform().worldVersion();
  f.world.step(0.002f);  // drawn again, no step
  EXPECT_NEAR(f.log->seen.back().x, 0.85f, 1e-4f);
  EXPECT_EQ(f.body->transform().worldVersion(), version);
}

TEST(DrawBetweenSteps, MovesMadeBetweenStepsAreKeptAndJumpsAreNotSmeared) {
  Fixture f;
  f.world.step(0.02f);
  f.world.step(0.01f);  // halfway to the next step: drawn at 0.5
  EXPECT_NEAR(f.log->seen.back().x, 0.5f, 1e-4f);
  // Game code moves the object in a frame: it is drawn moved by as much.
  f.body->transform().setPosition(f.body->transform().position() + Vec3(0, 2, 0));
  f.world.step(0.0f);
  EXPECT_NEAR(f.log->seen.back().x, 0.5f, 1e-4f);
  EXPECT_NEAR(f.log->seen.back().y, 2.0f, 1e-4f);
  // A teleport made between steps is where the next step starts from.
  f.body->transform().setPosition({100, 0, 0});
  f.world.step(0.02f);  // the step: 100 -> 101, the frame halfway to the next
  EXPECT_NEAR(f.log->seen.back().x, 100.5f, 1e-3f);
  // A step that carries it farther than a jump is drawn where it lands.
  f.world.get<Stepper>()->move = Vec3(World::kStepJump * 2.0f, 0, 0);
  f.world.step(0.02f);
  EXPECT_NEAR(f.log->seen.back().x, 101.0f + World::kStepJump * 2.0f, 1e-3f);
}

TEST(DrawBetweenSteps, OffDrawsTheSteppedPoseAndDestroyedObjectsLeaveTheList) {
  Fixture f;
  f.world.setStepInterpolation(false);
  f.world.step(0.02f);
  f.world.step(0.01f);
  EXPECT_EQ(f.log->seen.back(), Vec3(1, 0, 0));
  f.world.setStepInterpolation(true);
  // Freed at the frame's end, before the drawing pass, which must not touch it.
  f.world.destroy(f.body);
  f.world.step(0.01f);
  EXPECT_FALSE(f.log->watched);
  Object* other = f.world.createObject("other");
  EXPECT_FALSE(f.world.drawsBetweenSteps(*other));
  f.world.drawBetweenSteps(*other);
  EXPECT_TRUE(f.world.drawsBetweenSteps(*other));
  f.world.step(0.02f);
}

}  // namespace
}  // namespace eng
