// Stepping, forces, transform sync, stacking and continuous collision.
#include "tests/engine/physics/physics_fixture.h"

namespace eng::test {
namespace {

// The step count grows with simulated time divided by the fixed step, not with calls to
// world.step: the first call adds one step, the second adds two.
TEST_F(PhysicsTest, OneSimulationStepPerFixedStepOfThatLength) {
  Object* b = dynamicBox("b", Vec3(0, 10, 0));
  auto* rb = b->getComponent<Rigidbody>();
  world.time().fixedDeltaTime = 0.02f;
  world.step(0.02f);
  EXPECT_EQ(physics->stepCount(), 1);
  // Gravity alone acts, so one 0.02 s step gives 9.81 * 0.02, about 0.196 m/s downward.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-4f);

  // A shorter step: two steps in the same frame time, each of the new length.
  world.time().fixedDeltaTime = 0.01f;
  world.step(0.02f);
  EXPECT_EQ(physics->stepCount(), 3);
  EXPECT_FLOAT_EQ(physics->lastStepSeconds(), 0.01f);
  // Simulated time is now 0.02 + 0.01 + 0.01 = 0.04 s, so the speed is about 0.392 m/s.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.04f, 1e-4f);
  // The transform follows the body: semi-implicit Euler positions.
  float expectedDrop = 9.81f * (0.02f * 0.02f * 1 + 0.01f * (0.03f + 0.04f));
  // Each step updates the velocity first and then moves by the new velocity. The speeds after the
  // three steps are g times 0.02, 0.03 and 0.04, which gives a drop of 9.81 * 0.0011, about 0.0108
  // m. Moving by the old velocity would drop only about 0.0049 m, well outside the tolerance.
  EXPECT_NEAR(b->transform().position().y, 10.0f - expectedDrop, 1e-4f);
}

TEST_F(PhysicsTest, ForceModes) {
  struct Case {
    ForceMode mode;
    // Force and Impulse are divided by the mass, while Force and Acceleration are scaled by the
    // step length. The input of 10 therefore becomes 0.1, 0.2, 5 and 10 m/s in the order of the
    // table.
    float expectedVelocity;  // after one 0.02 s step, mass 2, input 10 along x
  } cases[] = {
      {ForceMode::Force, 10.0f / 2.0f * 0.02f},
      {ForceMode::Acceleration, 10.0f * 0.02f},
      {ForceMode::Impulse, 10.0f / 2.0f},
      {ForceMode::VelocityChange, 10.0f},
  };
  physics->setGravity(Vec3(0));
  for (const Case& c : cases) {
    Object* o = dynamicBox("b", Vec3(0, 5, 0), Vec3(1), 2.0f);
    auto* rb = o->getComponent<Rigidbody>();
    steps(1);
    rb->addForce(Vec3(10, 0, 0), c.mode);
    steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-4f) << static_cast<int>(c.mode);
    // A plain force lasts one step only.
    steps(1);
    // A Force that stayed applied would have doubled from 0.1 to 0.2 m/s by now.
    EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-4f) << static_cast<int>(c.mode);
    // Removed at once, because the next case puts its body in the same place and the two would
    // overlap.
    world.destroyImmediate(o);
  }
}

// The push falls off linearly with the distance to the body's centre: 100 * (1 - 2/8) = 75 at 2 m,
// and nothing from 8 m outward. With mass 1 and Impulse mode, the speed equals the impulse.
TEST_F(PhysicsTest, ExplosionForceFadesToZeroAtTheRadius) {
  physics->setGravity(Vec3(0));
  const float radius = 8.0f, force = 100.0f;
  struct Case {
    float distance, expectedSpeed;
  } cases[] = {{2.0f, 75.0f}, {4.0f, 50.0f}, {6.0f, 25.0f}, {8.0f, 0.0f}, {12.0f, 0.0f}};
  for (const Case& c : cases) {
    Object* o = dynamicSphere("s", Vec3(c.distance, 0, 0), 0.25f, 1.0f);
    auto* rb = o->getComponent<Rigidbody>();
    steps(1);
    rb->addExplosionForce(force, Vec3(0), radius, 0.0f, ForceMode::Impulse);
    // Read without another step: an impulse changes the velocity as soon as it is added. At 8 m
    // the near side of the sphere is still inside the radius, yet zero is expected, since the
    // centre is what counts.
    EXPECT_NEAR(glm::length(rb->velocity()), c.expectedSpeed, 1e-3f) << c.distance;
    // A body that got no push has no direction to check.
    if (c.expectedSpeed > 0) {
      EXPECT_GT(rb->velocity().x, 0.0f) << "pushed away from the centre";
    }
    world.destroyImmediate(o);
  }
  // An upwards modifier lowers the centre, so the push gains an upward part.
  Object* o = dynamicSphere("s", Vec3(4, 0, 0), 0.25f);
  steps(1);
  o->getComponent<Rigidbody>()->addExplosionForce(force, Vec3(0), radius, 2.0f, ForceMode::Impulse);
  EXPECT_GT(o->getComponent<Rigidbody>()->velocity().y, 0.0f);
}

TEST_F(PhysicsTest, BodyMovedByGameCodeIsTeleported) {
  floor();
  Object* b = dynamicBox("b", Vec3(0, 0.5f, 0));
  seconds(1.0f);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
  b->transform().setPosition(Vec3(5, 3, 0));
  // The written position reaches the body in the next step. That step also applies gravity, about
  // 0.004 m of fall, hence the wider tolerance on y than on x.
  steps(1);
  auto* rb = b->getComponent<Rigidbody>();
  EXPECT_NEAR(rb->position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(rb->position().y, 3.0f, 0.01f);
  // The 2.5 m fall takes about 0.7 s, which leaves the rest of the time to settle.
  seconds(2.0f);
  EXPECT_NEAR(b->transform().position().x, 5.0f, 0.01f);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f)
      << "fell back onto the floor from the new place";
}

TEST_F(PhysicsTest, MovingAParentOfANestedBodyMovesItToo) {
  physics->setGravity(Vec3(0));
  Object* root = world.createObject("root");
  Object* b = dynamicBox("b", Vec3(1, 0, 0));
  b->setParent(root);
  steps(1);
  // Nothing is written to b itself. Its world position changes from (1, 0, 0) to (1, 10, 0) only
  // through the parent, and the body has to pick that up.
  root->transform().setPosition(Vec3(0, 10, 0));
  steps(1);
  EXPECT_NEAR(b->getComponent<Rigidbody>()->position().y, 10.0f, 1e-3f);
  EXPECT_NEAR(b->transform().position().x, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushes) {
  physics->setGravity(Vec3(0));
  Object* pusher = dynamicBox("pusher", Vec3(-3, 0, 0));
  auto* prb = pusher->getComponent<Rigidbody>();
  prb->isKinematic = true;
  Object* ball = dynamicSphere("ball", Vec3(0, 0, 0), 0.5f);
  steps(1);
  // The box travels 5 m, from x = -3 to x = 2. Its front face meets the ball when its centre is at
  // -1, after about 20 moves, and pushes it from there on.
  for (int i = 0; i < 50; ++i) {
    pusher->transform().setPosition(pusher->transform().position() + Vec3(0.1f, 0, 0));
    steps(1);
    // The body has to reach the transform's position within the same step, without lagging behind.
    EXPECT_NEAR(prb->position().x, pusher->transform().position().x, 1e-4f);
  }
  EXPECT_GT(ball->transform().position().x, 1.0f) << "the moving kinematic box pushed the ball";

  // movePosition moves the body and the transform follows.
  prb->movePosition(Vec3(-10, 0, 0));
  // The direction is reversed here: the body gets the new position first and the step copies it to
  // the transform.
  steps(1);
  EXPECT_NEAR(pusher->transform().position().x, -10.0f, 1e-4f);
  EXPECT_NEAR(prb->position().x, -10.0f, 1e-4f);
}

TEST_F(PhysicsTest, StackOfBoxesStaysStanding) {
  floor();
  std::vector<Object*> boxes;
  // The boxes start exactly touching, with centres at 0.5, 1.5 and so on up to 5.5, so drift comes
  // from the solver and not from a drop.
  for (int i = 0; i < 6; ++i) boxes.push_back(dynamicBox("box", Vec3(0, 0.5f + i * 1.0f, 0)));
  seconds(10.0f);
  for (int i = 0; i < 6; ++i) {
    Vec3 p = boxes[i]->transform().position();
    EXPECT_NEAR(p.x, 0.0f, 0.05f) << i;
    EXPECT_NEAR(p.z, 0.0f, 0.05f) << i;
    EXPECT_NEAR(p.y, 0.5f + i, 0.1f) << i;
  }
  // Either state counts as rest, because a settled box need not have fallen asleep yet.
  EXPECT_TRUE(boxes.back()->getComponent<Rigidbody>()->isSleeping() ||
              glm::length(boxes.back()->getComponent<Rigidbody>()->velocity()) < 0.05f);
}

TEST_F(PhysicsTest, ContinuousCollisionStopsAFastSmallBodyAtAThinWall) {
  physics->setGravity(Vec3(0));
  // The wall covers x from 4.95 to 5.05. Without the sweep the first step would carry the bullet
  // from 0 to 6, and it would never overlap the wall.
  staticBox("wall", Vec3(5, 0, 0), Vec3(0.1f, 4, 4));
  Object* bullet = dynamicSphere("bullet", Vec3(0, 0, 0), 0.05f, 0.05f);
  auto* rb = bullet->getComponent<Rigidbody>();
  rb->collisionDetection = CollisionDetection::Continuous;
  rb->setVelocity(Vec3(300, 0, 0));  // 6 m per step, 60 radii
  seconds(0.5f);
  // Only the side of the wall is checked, since the bullet may bounce back from it.
  EXPECT_LT(bullet->transform().position().x, 5.0f);
}

TEST_F(PhysicsTest, CollidersOnChildrenBelongToTheBody) {
  floor();
  Object* body = dynamicBox("body", Vec3(0, 3, 0), Vec3(0.5f));
  Object* arm = world.createObject("arm", body);
  arm->transform().setLocalPosition(Vec3(1.5f, 0, 0));
  arm->addComponent<BoxCollider>()->size = Vec3(0.5f);
  // The owner is known before any step has run. The arm has no Rigidbody of its own, so the search
  // goes up to its parent.
  EXPECT_EQ(arm->getComponent<BoxCollider>()->attachedRigidbody(), body->getComponent<Rigidbody>());
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(physics->raycast(Vec3(1.5f, 10, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
  EXPECT_EQ(hit.collider, arm->getComponent<BoxCollider>());
  // The hit names the child's collider but the parent's body.
  EXPECT_EQ(hit.rigidbody, body->getComponent<Rigidbody>());
  seconds(3.0f);
  // Both boxes rest on the floor: the body tipped until its arm touched down.
  EXPECT_LT(arm->transform().position().y, 0.5f);
  // The arm is 0.5 m wide, so lying flat its centre is near 0.25; the two bounds leave room for a
  // tilt.
  EXPECT_GT(arm->transform().position().y, 0.1f);
}

TEST_F(PhysicsTest, AColliderJoinsItsNearestBodyAsBodiesAndParentsChange) {
  floor();
  Object* a = dynamicBox("a", Vec3(0, 0.25f, 0), Vec3(0.5f));
  Object* holder = world.createObject("holder");
  Object* piece = world.createObject("piece", holder);
  piece->transform().setPosition(Vec3(0, 0.75f, 0));
  piece->addComponent<BoxCollider>()->size = Vec3(0.5f);
  // The pieces form a column: a reaches up to 0.5, the piece spans 0.5 to 1.0, and the probe rests
  // on top of it. None of the changes below moves the piece, so the probe keeps its contact.
  Object* probe = dynamicBox("probe", Vec3(0, 1.1f, 0), Vec3(0.2f), 0.1f);
  auto* rec = probe->addComponent<EventRecorder>();
  // The body physics reports for the piece in the probe's latest contact with it.
  auto pieceBody = [&]() -> Rigidbody* {
    // Clearing the log leaves only contacts from the next three steps, so an owner reported before
    // the change cannot be returned.
    rec->log.clear();
    steps(3);
    for (auto it = rec->log.rbegin(); it != rec->log.rend(); ++it)
      if (it->other == "piece") return it->collision.rigidbody;
    // A null result also means "static", so a lost contact has to be reported as a failure of its
    // own.
    ADD_FAILURE() << "the probe no longer rests on the piece";
    return nullptr;
  };
  Rigidbody* bodyA = a->getComponent<Rigidbody>();
  EXPECT_EQ(pieceBody(), nullptr) << "under a plain object: static";
  piece->setParent(a);
  EXPECT_EQ(pieceBody(), bodyA) << "moved under a body";
  bodyA->setEnabled(false);
  EXPECT_EQ(pieceBody(), nullptr) << "its body switched off";
  // No parent changes here: enabling the body must be enough for the piece to join it again.
  bodyA->setEnabled(true);
  EXPECT_EQ(pieceBody(), bodyA) << "its body back, the parents as they were";
  auto* held = holder->addComponent<Rigidbody>();
  // Kinematic, so the holder does not fall and take the piece with it.
  held->isKinematic = true;
  piece->setParent(holder);
  EXPECT_EQ(pieceBody(), held) << "moved under a body that came later";
}

TEST_F(PhysicsTest, LayersThatDoNotCollidePassThrough) {
  floor();
  Object* ghost = dynamicBox("ghost", Vec3(0, 2, 0));
  ghost->setLayer(9);
  Object* solid = dynamicBox("solid", Vec3(3, 2, 0));
  // Set as (0, 9) and read back as (9, 0): the order of the two layers does not matter, and pairs
  // within layer 9 still collide.
  physics->setLayerCollision(0, 9, false);
  EXPECT_FALSE(physics->layersCollide(9, 0));
  EXPECT_TRUE(physics->layersCollide(9, 9));
  seconds(2.0f);
  // Two seconds of free fall cover almost 20 m, so the ghost ends far below this bound.
  EXPECT_LT(ghost->transform().position().y, -5.0f);
  EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, FreezeConstraintsAndGravityToggle) {
  Object* o = dynamicBox("b", Vec3(0, 5, 0));
  auto* rb = o->getComponent<Rigidbody>();
  rb->useGravity = false;
  // Movement along y stays free, so the unchanged height below is due to useGravity and not to a
  // constraint.
  rb->constraints = kFreezePositionX | kFreezeRotation;
  rb->addForce(Vec3(100, 0, 0), ForceMode::Impulse);
  rb->addTorque(Vec3(0, 10, 0), ForceMode::VelocityChange);
  seconds(1.0f);
  EXPECT_NEAR(o->transform().position().y, 5.0f, 1e-4f);
  EXPECT_NEAR(o->transform().position().x, 0.0f, 1e-3f);
  // The angle covers rotation about any axis, so it would also show a turn other than the one the
  // torque asked for.
  EXPECT_NEAR(glm::angle(o->transform().rotation()), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace eng::test
