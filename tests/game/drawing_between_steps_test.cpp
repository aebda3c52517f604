// Drawing between physics steps on the real game: the simulation is the same step for
// step whatever the frames do and whether drawing between steps is on, and a flung
// character (and the camera following it) is drawn somewhere new in every frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/rigidbody.h"
#include "game/flow/camFollow.h"
#include "tests/game/game_fixture.h"

namespace {

// After every physics step (it runs after the physics system): every body's pose.
class StepLog : public eng::System {
 public:
  void fixedStep(eng::World& world, float) override {
    for (eng::Rigidbody* rb : world.activeComponents<eng::Rigidbody>()) {
      const eng::Vec3 p = rb->transform().position();
      const eng::Quat q = rb->transform().rotation();
      poses.insert(poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    ++steps;
  }
  std::vector<float> poses;
  int steps = 0;
};

// While each frame is drawn: where the spine and the camera are drawn.
class DrawnLog : public eng::System {
 public:
  void render(eng::World&) override {
    if (spine) spines.push_back(spine->transform().position());
    if (camera) cameras.push_back(camera->transform().position());
  }
  eng::Ref<eng::Object> spine, camera;
  std::vector<eng::Vec3> spines, cameras;
};

class DrawingBetweenSteps : public GameFixture {
 protected:
  void openLevel(int level) {
    eng::Random::shared().seed(777);
    prefs->setInt("level", level);
    openGame(5);
    gm()->startGame();
    step(30);
  }
};

TEST_F(DrawingBetweenSteps, SameSeedSamePhysicsStepForStepWhateverTheFramesAndTheDrawing) {
  // Frames of uneven length (a 144 Hz screen, a 60 Hz one, a hitch), drawn between
  // steps twice and once not.
  const float frames[] = {1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 90.0f, 0.05f, 1.0f / 120.0f};
  std::vector<float> runs[3];
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    makeWorld();
    world->setStepInterpolation(run < 2);
    openLevel(3);
    auto* log = world->emplace<StepLog>();
    fling({2.5f, 4.0f});
    for (int i = 0; i < 240; ++i) world->step(frames[i % 5]);
    EXPECT_GT(log->steps, 150);
    runs[run] = log->poses;
  }
  ASSERT_FALSE(runs[0].empty());
  EXPECT_TRUE(runs[0] == runs[1]) << "two runs on one seed stepped different physics";
  EXPECT_TRUE(runs[0] == runs[2]) << "drawing between steps changed the physics";
}

TEST_F(DrawingBetweenSteps, AFlingIsDrawnSomewhereNewInEveryFrameAndTheCameraFollowsIt) {
  for (float rate : {60.0f, 120.0f}) {
    SCOPED_TRACE(rate);
    makeWorld();
    openLevel(3);
    auto* drawn = world->emplace<DrawnLog>();
    drawn->spine = player()->spine;
    drawn->camera = eng::Ref<eng::Object>(&gm()->cam->object());
    fling({2.5f, 4.0f});
    drawn->spines.clear();
    drawn->cameras.clear();
    for (int i = 0; i < 36; ++i) world->step(1.0f / rate);
    ASSERT_EQ(drawn->spines.size(), 36u);
    for (size_t i = 1; i < drawn->spines.size(); ++i) {
      EXPECT_GT(glm::distance(drawn->spines[i], drawn->spines[i - 1]), 1e-4f)
          << "frames " << i - 1 << " and " << i << " draw the spine in one place";
    }
    // The rig eases after the spine: once it moves, it moves in every frame too.
    size_t moving = 1;
    while (moving < drawn->cameras.size() && drawn->cameras[moving] == drawn->cameras[moving - 1])
      ++moving;
    ASSERT_LT(moving + 6, drawn->cameras.size()) << "the camera did not follow the fling";
    for (size_t i = moving + 1; i < moving + 6; ++i)
      EXPECT_NE(drawn->cameras[i], drawn->cameras[i - 1]) << "frame " << i;
  }
}

}  // namespace
