// Resting bodies sleep: what keeps one awake, what leaves it asleep, what wakes it.
#include "tests/engine/physics/physics_fixture.h"

namespace eng::test {
namespace {

class SleepTest : public PhysicsTest {
 protected:
  /// A box dropped onto the floor and left until it sleeps (at most 5 s).
  Object* sleepingBoxOnFloor() {
    floor();
    Object* box = dynamicBox("box", Vec3(0, 0.6f, 0));
    auto* rb = box->getComponent<Rigidbody>();
    for (int i = 0; i < 250 && !rb->isSleeping(); ++i) steps(1);
    EXPECT_TRUE(rb->isSleeping()) << "the box came to rest but did not sleep";
    return box;
  }
};

TEST_F(SleepTest, ASleepingBodyOnTheFloorKeepsReportingItsContact) {
  Object* box = sleepingBoxOnFloor();
  auto* rec = box->addComponent<EventRecorder>();
  seconds(1.0f);
  // Counting steps in contact (a platform that stands a resting body up) goes on.
  EXPECT_EQ(rec->count("stay"), 50);
  EXPECT_EQ(rec->count("exit"), 0);
  EXPECT_TRUE(box->getComponent<Rigidbody>()->isSleeping());
}

TEST_F(SleepTest, AJointDriveHoldingStillBodiesLetsThemSleep) {
  floor();
  Object* a = dynamicBox("a", Vec3(0, 0.5f, 0), Vec3(1, 1, 1));
  Object* b = dynamicBox("b", Vec3(1.2f, 0.5f, 0), Vec3(1, 1, 1));
  auto* j = b->addComponent<ConfigurableJoint>();
  j->setConnectedBody(a->getComponent<Rigidbody>());
  j->angularXMotion = j->angularYMotion = j->angularZMotion = JointMotion::Limited;
  j->angularDrive.damper = 2.0f;
  j->angularDrive.spring = 5.0f;
  seconds(4.0f);
  EXPECT_TRUE(a->getComponent<Rigidbody>()->isSleeping());
  EXPECT_TRUE(b->getComponent<Rigidbody>()->isSleeping());
  // A new target is something to do: they wake and turn.
  j->targetRotation = eulerDegrees(Vec3(0, 0, 30));
  steps(1);
  EXPECT_FALSE(b->getComponent<Rigidbody>()->isSleeping());
}

TEST_F(SleepTest, ASteadyPushTooWeakToMoveItLetsItSleepAStrongOneWakesIt) {
  Object* box = sleepingBoxOnFloor();
  auto* rb = box->getComponent<Rigidbody>();
  rb->wakeUp();
  // Friction holds a 1 kg box against 2 N; pushed every step, it still falls asleep.
  for (int i = 0; i < 150; ++i) {
    rb->addForce(Vec3(2, 0, 0));
    steps(1);
  }
  EXPECT_TRUE(rb->isSleeping());
  const float x = box->transform().position().x;
  rb->addForce(Vec3(40, 0, 0));
  steps(5);
  EXPECT_FALSE(rb->isSleeping());
  EXPECT_GT(box->transform().position().x, x + 0.01f);
}

// Something that appears, moves or goes where a body sleeps wakes it.
struct StaticChange {
  const char* name;
  void (*act)(World&, Object* floor, Object* box);
  bool falls;  // the box drops (its support went) rather than being pushed aside
};

class SleepTestStatics : public SleepTest, public testing::WithParamInterface<StaticChange> {};

TEST_P(SleepTestStatics, WakeWhatRestsThere) {
  Object* box = sleepingBoxOnFloor();
  const Vec3 rest = box->transform().position();
  GetParam().act(world, world.find("floor"), box);
  steps(10);
  EXPECT_FALSE(box->getComponent<Rigidbody>()->isSleeping());
  if (GetParam().falls)
    EXPECT_LT(box->transform().position().y, rest.y - 0.05f);
  else
    EXPECT_GT(glm::distance(box->transform().position(), rest), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SleepTestStatics,
    testing::Values(StaticChange{"floor_disabled",
                                 [](World&, Object* fl, Object*) {
                                   fl->getComponent<BoxCollider>()->setEnabled(false);
                                 },
                                 true},
                    StaticChange{"floor_destroyed",
                                 [](World& w, Object* fl, Object*) { w.destroy(fl); }, true},
                    StaticChange{"floor_moved_down",
                                 [](World&, Object* fl, Object*) {
                                   fl->transform().setPosition(Vec3(0, -1.5f, 0));
                                 },
                                 true},
                    StaticChange{"wall_appears_in_it",
                                 [](World& w, Object*, Object* box) {
                                   Object* wall = w.createObject("wall");
                                   wall->transform().setPosition(box->transform().position() +
                                                                 Vec3(0.8f, 0, 0));
                                   wall->addComponent<BoxCollider>()->size = Vec3(1);
                                 },
                                 false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SleepTest, AKinematicPlatformThatStopsLetsItsRiderSleepAndCarriesItWhenItMovesAgain) {
  physics->setGravity(Vec3(0, -9.81f, 0));
  Object* platform = staticBox("platform", Vec3(0, 0, 0), Vec3(4, 0.5f, 4));
  auto* prb = platform->addComponent<Rigidbody>();
  prb->isKinematic = true;
  Object* box = dynamicBox("box", Vec3(0, 0.8f, 0));
  auto* rb = box->getComponent<Rigidbody>();
  seconds(5.0f);
  EXPECT_TRUE(prb->isSleeping());
  EXPECT_TRUE(rb->isSleeping());
  // Raised by game code: the platform wakes, and so does what sits on it.
  const float y = box->transform().position().y;
  for (int i = 0; i < 25; ++i) {
    platform->transform().setPosition(platform->transform().position() + Vec3(0, 0.02f, 0));
    steps(1);
  }
  EXPECT_FALSE(rb->isSleeping());
  EXPECT_NEAR(box->transform().position().y, y + 0.5f, 0.05f);
}

}  // namespace
}  // namespace eng::test
