// Hinges and configurable joints: limits, drives, reconnection and breaking.
#include "tests/engine/physics/physics_fixture.h"

namespace eng::test {
namespace {

TEST_F(PhysicsTest, HingePendulumSwingsAboutItsAnchorWithinLimits) {
  Object* bob = dynamicBox("bob", Vec3(2, 5, 0), Vec3(0.3f));
  auto* hinge = bob->addComponent<HingeJoint>();
  hinge->axis = Vec3(0, 0, 1);
  hinge->anchor = Vec3(-2, 0, 0);  // pivot at world (0, 5, 0)
  float lowest = 10.0f;
  for (int i = 0; i < 150; ++i) {
    steps(1);
    Vec3 p = bob->transform().position();
    EXPECT_NEAR(glm::length(p - Vec3(0, 5, 0)), 2.0f, 0.08f) << i;
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    lowest = std::min(lowest, p.y);
  }
  EXPECT_LT(lowest, 3.2f) << "it swung down through the bottom";

  // Limited to [-30, 0] degrees (rotation about +z from the rest pose): it cannot drop below 30
  // degrees.
  Object* limited = dynamicBox("limited", Vec3(2, 15, 0), Vec3(0.3f));
  auto* h2 = limited->addComponent<HingeJoint>();
  h2->axis = Vec3(0, 0, 1);
  h2->anchor = Vec3(-2, 0, 0);
  h2->useLimits = true;
  h2->minAngle = -30.0f;
  h2->maxAngle = 0.0f;
  limited->getComponent<Rigidbody>()->angularDrag = 2.0f;
  // A light bob on a long arm needs more solver iterations than the default to stop
  // hard at the limit (at 15 it overshoots by about 14 degrees).
  physics->setSolverIterations(50);
  float lowestAngle = 0.0f;
  for (int i = 0; i < 200; ++i) {
    steps(1);
    lowestAngle = std::min(lowestAngle, h2->angle());
  }
  EXPECT_GT(lowestAngle, -40.0f) << "the limit stops the swing (softly)";
  Vec3 p = limited->transform().position() - Vec3(0, 15, 0);
  float degreesBelow = glm::degrees(std::atan2(-p.y, p.x));
  EXPECT_NEAR(degreesBelow, 30.0f, 3.0f);
  EXPECT_NEAR(std::abs(h2->angle()), 30.0f, 3.0f);
}

TEST_F(PhysicsTest, HingeMotorSpinsAtItsTargetVelocity) {
  physics->setGravity(Vec3(0));
  Object* wheel = dynamicBox("wheel", Vec3(0, 0, 0), Vec3(1, 1, 0.2f));
  auto* hinge = wheel->addComponent<HingeJoint>();
  hinge->axis = Vec3(0, 0, 1);
  hinge->useMotor = true;
  hinge->motorTargetVelocity = 90.0f;
  hinge->motorForce = 100.0f;
  seconds(1.0f);
  EXPECT_NEAR(glm::degrees(wheel->getComponent<Rigidbody>()->angularVelocity().z), 90.0f, 5.0f);
}

TEST_F(PhysicsTest, LockedConfigurableJointHoldsTheRelativePose) {
  Object* anchorBody = dynamicBox("base", Vec3(0, 10, 0));
  anchorBody->getComponent<Rigidbody>()->isKinematic = true;
  Object* limb = dynamicBox("limb", Vec3(0, 8.5f, 0), Vec3(0.4f, 2, 0.4f));
  auto* j = limb->addComponent<ConfigurableJoint>();
  j->setConnectedBody(anchorBody->getComponent<Rigidbody>());
  j->anchor = Vec3(0, 1, 0);
  j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
  j->angularXMotion = j->angularYMotion = j->angularZMotion = JointMotion::Locked;
  limb->getComponent<Rigidbody>()->addForce(Vec3(50, 0, 0), ForceMode::Impulse);
  seconds(2.0f);
  EXPECT_TRUE(j->built());
  EXPECT_NEAR(limb->transform().position().x, 0.0f, 0.05f);
  EXPECT_NEAR(limb->transform().position().y, 8.5f, 0.05f);
  EXPECT_NEAR(glm::angle(limb->transform().rotation()), 0.0f, 0.05f);
}

TEST_F(PhysicsTest, AngularDriveTurnsTheBodyToTheTargetRotation) {
  physics->setGravity(Vec3(0));
  Object* base = dynamicBox("base", Vec3(0, 0, 0));
  base->getComponent<Rigidbody>()->isKinematic = true;
  Object* limb = dynamicBox("limb", Vec3(0, -1.5f, 0), Vec3(0.3f, 1, 0.3f));
  auto* j = limb->addComponent<ConfigurableJoint>();
  j->setConnectedBody(base->getComponent<Rigidbody>());
  j->anchor = Vec3(0, 0.5f, 0);
  j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
  j->angularDrive.spring = 200.0f;
  j->angularDrive.damper = 5.0f;
  struct Case {
    Vec3 euler;
  } cases[] = {{Vec3(0, 0, 40)}, {Vec3(30, 0, 0)}, {Vec3(20, 30, -25)}};
  for (const Case& c : cases) {
    j->targetRotation = eulerDegrees(c.euler);
    seconds(3.0f);
    Quat rel = glm::inverse(base->transform().rotation()) * limb->transform().rotation();
    Quat want = j->restRelativeRotation() * j->targetRotation;
    EXPECT_LT(glm::degrees(glm::angle(glm::inverse(want) * rel)), 3.0f)
        << c.euler.x << " " << c.euler.y << " " << c.euler.z;
  }
}

TEST_F(PhysicsTest, ConnectedBodyCanChangeAtRunTime) {
  Object* a = dynamicBox("a", Vec3(0, 10, 0), Vec3(0.5f));
  a->getComponent<Rigidbody>()->isKinematic = true;
  Object* b = dynamicBox("b", Vec3(5, 10, 0), Vec3(0.5f));
  b->getComponent<Rigidbody>()->isKinematic = true;
  Object* hang = dynamicBox("hang", Vec3(0, 9, 0), Vec3(0.3f));
  auto* j = hang->addComponent<ConfigurableJoint>();
  j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
  j->anchor = Vec3(0, 1, 0);
  j->setConnectedBody(a->getComponent<Rigidbody>());
  seconds(1.0f);
  EXPECT_NEAR(hang->transform().position().y, 9.0f, 0.05f);
  // Reconnect to b: the hanging box is moved under b (teleport), the joint rebuilt there.
  hang->transform().setPosition(Vec3(5, 9, 0));
  j->setConnectedBody(b->getComponent<Rigidbody>());
  seconds(1.0f);
  EXPECT_NEAR(hang->transform().position().x, 5.0f, 0.05f);
  EXPECT_NEAR(hang->transform().position().y, 9.0f, 0.05f);
  // Disconnect: held to the world point where it is.
  j->setConnectedBody(nullptr);
  a->transform().setPosition(Vec3(-5, 10, 0));
  seconds(1.0f);
  EXPECT_NEAR(hang->transform().position().x, 5.0f, 0.05f);
  EXPECT_TRUE(j->built());
}

TEST_F(PhysicsTest, JointBreaksUnderTooMuchForce) {
  Object* weight = dynamicBox("weight", Vec3(0, 5, 0), Vec3(0.5f), 10.0f);
  auto* j = weight->addComponent<ConfigurableJoint>();
  j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
  j->breakForce = 500.0f;  // holds 10 kg (98 N) but not a 2000 N yank
  seconds(0.5f);
  EXPECT_FALSE(j->broken());
  EXPECT_NEAR(weight->transform().position().y, 5.0f, 0.02f);
  Ref<ConfigurableJoint> ref(j);
  weight->getComponent<Rigidbody>()->addForce(Vec3(0, -50, 0), ForceMode::VelocityChange);
  seconds(0.5f);
  EXPECT_FALSE(ref) << "a broken joint is destroyed";
  EXPECT_LT(weight->transform().position().y, 3.0f);
}

// A damper-only drive on a thin rod spun about its length: the rod is hundreds of times
// easier to turn that way than across, so the damping impulse must be sized with the
// inertia about the spin, whatever axis the (stale) target rotation points along.
TEST_F(PhysicsTest, DamperOnlyDriveSlowsAThinRodWithoutOvershoot) {
  physics->setGravity(Vec3(0));
  Object* rod = world.createObject("rod");
  auto* shape = rod->addComponent<CapsuleCollider>();
  shape->radius = 0.02f;
  shape->height = 1.0f;
  auto* rb = rod->addComponent<Rigidbody>();
  rb->angularDrag = 0.0f;
  auto* j = rod->addComponent<ConfigurableJoint>();
  j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
  j->angularDrive.damper = 1.0f;
  j->targetRotation = eulerDegrees(Vec3(30, 0, 0));
  steps(1);
  rb->setAngularVelocity(Vec3(0, 5, 0));
  float last = 5.0f;
  for (int i = 0; i < 20; ++i) {
    steps(1);
    float spin = rb->angularVelocity().y;
    EXPECT_GE(spin, -1e-4f) << "step " << i << ": the damper reversed the spin";
    EXPECT_LE(spin, last + 1e-4f) << "step " << i;
    last = spin;
  }
  EXPECT_LT(last, 0.05f);
}

}  // namespace
}  // namespace eng::test
