// Contact and trigger events: enter / stay / exit, who receives them, and safety.
#include "tests/engine/physics/physics_fixture.h"

namespace eng::test {
namespace {

// The underside of the box starts at 1.5 m, so it falls for about 0.55 s (the square root of 2 *
// 1.5 / 9.81) and spends the rest of the 2 s on the floor. At 50 steps a second that is some 70
// steps in contact, well over the 50 stays asked for.
TEST_F(PhysicsTest, BoxOnFloorEntersOnceStaysThenExitsOnceWhenLifted) {
  Object* fl = floor();
  auto* floorRec = fl->addComponent<EventRecorder>();
  Object* box = dynamicBox("box", Vec3(0, 2, 0));
  auto* rec = box->addComponent<EventRecorder>();
  seconds(2.0f);
  EXPECT_EQ(rec->count("enter"), 1);
  EXPECT_EQ(rec->count("exit"), 0);
  EXPECT_GT(rec->count("stay"), 50);
  EXPECT_EQ(floorRec->count("enter"), 1) << "both sides hear it";

  // This reference, like the one into the floor's log below, points into a growing vector, so it
  // must be read before further steps append entries.
  const auto& enter = rec->log.front();
  ASSERT_EQ(enter.kind, "enter");
  EXPECT_EQ(enter.other, "floor");
  EXPECT_EQ(enter.collision.collider, fl->getComponent<BoxCollider>());
  // The collider and rigidbody of a collision are those of the other side. The floor has no
  // Rigidbody, so the box gets null, while the floor is handed the box's body.
  EXPECT_EQ(enter.collision.rigidbody, nullptr);
  ASSERT_FALSE(enter.collision.contacts.empty());
  EXPECT_GT(enter.collision.contacts[0].normal.y, 0.9f)
      << "normal points from the floor to the box";
  EXPECT_NEAR(enter.collision.contacts[0].point.y, 0.0f, 0.05f);
  // Dropped from 1.5 m above the contact: about 5.4 m/s downward at impact.
  EXPECT_NEAR(enter.collision.relativeVelocity.y, -std::sqrt(2 * 9.81f * 1.5f), 0.4f);
  // Velocity and impulse are seen from the receiver: the box comes down at the floor and is pushed
  // up.
  EXPECT_GT(enter.collision.impulse.y, 0.0f);
  const auto& floorEnter = floorRec->log.front();
  EXPECT_LT(floorEnter.collision.contacts[0].normal.y, -0.9f);
  EXPECT_EQ(floorEnter.collision.rigidbody, box->getComponent<Rigidbody>());

  // Index of the first entry logged after the lift. The exit has to land exactly there, with no
  // stay after it; in three steps the box falls only a few centimetres from y = 5, so no new enter
  // can follow.
  size_t before = rec->log.size();
  box->transform().setPosition(Vec3(0, 5, 0));
  steps(3);
  EXPECT_EQ(rec->count("exit"), 1);
  EXPECT_EQ(rec->count("enter"), 1);
  EXPECT_EQ(rec->log[before].kind, "exit");
  for (size_t i = before + 1; i < rec->log.size(); ++i) EXPECT_NE(rec->log[i].kind, "stay");
}

TEST_F(PhysicsTest, ColliderOnChildOfBodyReportsToBothObjects) {
  floor();
  Object* body = dynamicBox("body", Vec3(0, 2, 0), Vec3(0.2f));
  Object* foot = world.createObject("foot", body);
  // The foot's lowest point is 0.7 m below the body's centre (0.5 + 0.2), the body's own box only
  // 0.1 m. The sphere therefore lands first, and the first entry in its log names it as
  // thisCollider.
  foot->transform().setLocalPosition(Vec3(0, -0.5f, 0));
  foot->addComponent<SphereCollider>()->radius = 0.2f;
  auto* bodyRec = body->addComponent<EventRecorder>();
  auto* footRec = foot->addComponent<EventRecorder>();
  seconds(1.5f);
  // At least one, not exactly one: the body may tip over or bounce after landing and begin further
  // contacts.
  EXPECT_GE(footRec->count("enter"), 1);
  EXPECT_GE(bodyRec->count("enter"), 1);
  EXPECT_EQ(footRec->log.front().collision.thisCollider, foot->getComponent<SphereCollider>());
}

TEST_F(PhysicsTest, TriggerEnterAndExitWithoutPushing) {
  Object* zone = staticBox("zone", Vec3(0, 0, 0), Vec3(2));
  zone->getComponent<BoxCollider>()->isTrigger = true;
  auto* zoneRec = zone->addComponent<EventRecorder>();
  // Without gravity the ball keeps to a straight line. It touches the zone, which spans -1 to 1,
  // from x = -1.25 to x = 1.25: 2.5 m at 4 m/s, or about 31 steps of trigger-stay. After 2 s it is
  // at x = 4, well clear.
  physics->setGravity(Vec3(0));
  Object* ball = dynamicSphere("ball", Vec3(-4, 0, 0), 0.25f);
  auto* ballRec = ball->addComponent<EventRecorder>();
  ball->getComponent<Rigidbody>()->setVelocity(Vec3(4, 0, 0));
  seconds(2.0f);
  EXPECT_EQ(zoneRec->count("trigger-enter"), 1);
  EXPECT_EQ(zoneRec->count("trigger-exit"), 1);
  EXPECT_GT(zoneRec->count("trigger-stay"), 5);
  EXPECT_EQ(ballRec->count("trigger-enter"), 1);
  EXPECT_EQ(zoneRec->count("enter"), 0) << "a trigger raises no contact events";
  EXPECT_NEAR(ball->getComponent<Rigidbody>()->velocity().x, 4.0f, 1e-3f)
      << "passed through untouched";
  EXPECT_EQ(zoneRec->log.front().other, "ball");

  // Queries skip triggers unless asked.
  EXPECT_TRUE(physics->raycastAll(Vec3(0, 5, 0), Vec3(0, -1, 0), 10).empty());
  // The ray runs down x = 0 and the ball has gone on to x = 4, so the zone is the one thing it can
  // hit.
  EXPECT_EQ(
      physics->raycastAll(Vec3(0, 5, 0), Vec3(0, -1, 0), 10, kAllLayers, QueryTriggers::Collide)
          .size(),
      1u);
}

TEST_F(PhysicsTest, KinematicBodyEntersAStaticTrigger) {
  Object* zone = staticBox("zone", Vec3(0, 0, 0), Vec3(1));
  zone->getComponent<BoxCollider>()->isTrigger = true;
  auto* rec = zone->addComponent<EventRecorder>();
  Object* mover = dynamicBox("mover", Vec3(-3, 0, 0), Vec3(0.5f));
  mover->getComponent<Rigidbody>()->isKinematic = true;
  // The mover goes from x = -3 to 3 in steps of 0.1 and overlaps the zone while its centre is
  // within 0.75 of the origin (0.5 + 0.25). Each move comes before its step so that the step tests
  // the new position.
  for (int i = 0; i < 60; ++i) {
    mover->transform().setPosition(mover->transform().position() + Vec3(0.1f, 0, 0));
    steps(1);
  }
  EXPECT_EQ(rec->count("trigger-enter"), 1);
  EXPECT_EQ(rec->count("trigger-exit"), 1);
}

TEST_F(PhysicsTest, DisablingOrDestroyingAColliderEndsItsPairs) {
  Object* fl = floor();
  Object* box = dynamicBox("box", Vec3(0, 0.5f, 0));
  auto* rec = box->addComponent<EventRecorder>();
  steps(5);
  ASSERT_EQ(rec->count("enter"), 1);

  fl->getComponent<BoxCollider>()->setEnabled(false);
  steps(1);
  EXPECT_EQ(rec->count("exit"), 1);
  fl->getComponent<BoxCollider>()->setEnabled(true);
  // The box has begun to fall during the step without a floor, so it is put back at its resting
  // height to make a fresh contact.
  box->transform().setPosition(Vec3(0, 0.5f, 0));
  steps(2);
  EXPECT_EQ(rec->count("enter"), 2);

  world.destroy(fl);
  steps(1);  // the destroy is flushed at the end of this frame
  steps(1);  // and its exit delivered after the next step
  ASSERT_EQ(rec->count("exit"), 2);
  const auto& last = rec->log.back();
  EXPECT_EQ(last.kind, "exit");
  // With the floor destroyed the exit carries no object, which the recorder writes as "<gone>",
  // and a null collider. Exit handlers must check both before using them.
  EXPECT_EQ(last.other, "<gone>");
  EXPECT_EQ(last.collision.collider, nullptr);
}

/// Destroys whatever it touches and disables its own collider, from the handler.
class Smasher : public Component {
  ENG_COMPONENT(Smasher)
 public:
  int hits = 0;
  // Each statement changes the world while events are still being handed out: an object is marked
  // for destruction, a collider of the current pair is switched off and a new collider is added.
  // The other object is tested for null first.
  void onCollisionEnter(const Collision& c) override {
    ++hits;
    if (c.object) world().destroy(c.object);
    object().getComponent<Collider>()->setEnabled(false);
    world().createObject("spawned")->addComponent<SphereCollider>();
  }
};

TEST_F(PhysicsTest, HandlersMayDestroyAndDisableDuringDispatch) {
  floor();
  std::vector<Object*> boxes;
  for (int i = 0; i < 3; ++i) {
    // The boxes start with their undersides at 0.5, level with the smasher's top, and at x = 0, 2
    // and 4 within its span of -1 to 5. All three must meet it in the same step, because the first
    // hit disables its collider and a later box would drop past it.
    boxes.push_back(dynamicBox("box", Vec3(i * 2.0f, 1.0f, 0)));
    boxes.back()->addComponent<EventRecorder>();
  }
  Object* smasher = staticBox("smasher", Vec3(2, 0.25f, 0), Vec3(6, 0.5f, 1));
  auto* s = smasher->addComponent<Smasher>();
  seconds(1.0f);
  EXPECT_GE(s->hits, 1);
  EXPECT_NE(world.find("spawned"), nullptr);
  // The pointers in the vector must not be followed once their boxes are destroyed, so the check
  // walks the objects the world still holds.
  for (Object* b : world.allObjects())
    EXPECT_NE(b->name(), "box") << "every box touching the smasher is gone";
}

/// Frees its own object at once from the handler.
class Freer : public Component {
  ENG_COMPONENT(Freer)
 public:
  // This frees the component whose method is running, so nothing may use a member after the call.
  void onCollisionEnter(const Collision&) override { world().destroyImmediate(&object()); }
};
/// Counts the contact calls it gets, in a tally that outlives it.
class Tally : public Component {
  ENG_COMPONENT(Tally)
 public:
  // Static because the instance dies with its object while the test still has to read the number.
  // It keeps its value between runs, so the test sets it to zero first.
  static inline int calls = 0;
  void onCollisionEnter(const Collision&) override { ++calls; }
  void onCollisionStay(const Collision&) override { ++calls; }
};
/// Adds a recorder to its own object from its first handler.
class Grower : public Component {
  ENG_COMPONENT(Grower)
 public:
  EventRecorder* added = nullptr;
  void onCollisionEnter(const Collision&) override {
    // The guard keeps it to one recorder, however many contacts begin.
    if (!added) added = object().addComponent<EventRecorder>();
  }
};

TEST_F(PhysicsTest, HandlersMayFreeTheirObjectOrAddComponentsDuringDispatch) {
  Object* fl = floor();
  auto* floorRec = fl->addComponent<EventRecorder>();
  Object* doomed = dynamicBox("doomed", Vec3(-2, 0.5f, 0));
  doomed->addComponent<Freer>();
  doomed->addComponent<Tally>();  // after the Freer: its object is gone before its turn
  Tally::calls = 0;
  auto* grower = dynamicBox("grower", Vec3(2, 0.5f, 0))->addComponent<Grower>();
  // Both boxes start resting on the floor, so step 1 raises the enter that adds the recorder, and
  // steps 2 and 3 give it the two stays expected below.
  steps(3);
  EXPECT_EQ(world.find("doomed"), nullptr);
  EXPECT_EQ(Tally::calls, 0) << "nothing is called on an object freed by an earlier handler";
  EXPECT_EQ(floorRec->count("enter"), 2) << "the other pairs go on";
  ASSERT_NE(grower->added, nullptr);
  EXPECT_EQ(grower->added->count("enter"), 0) << "added during an event: not called for it";
  EXPECT_EQ(grower->added->count("stay"), 2);
}

TEST_F(PhysicsTest, InactiveReceiverGetsNothing) {
  floor();
  Object* box = dynamicBox("box", Vec3(0, 0.5f, 0));
  // This object is a child of the body but has neither a collider nor a Rigidbody, unlike the foot
  // in the test above, which has its own collider.
  Object* child = world.createObject("child", box);
  auto* rec = child->addComponent<EventRecorder>();
  steps(5);
  EXPECT_TRUE(rec->log.empty()) << "events go to the collider's and the body's objects only";
}

// A fast body with continuous collision is stopped before it overlaps what it meets:
// the contact that stops it is still a contact, raised once with the speed it came at.
// A sweep that finds something the body then does not reach raises nothing.
TEST_F(PhysicsTest, ContinuousCollisionReportsTheContactThatStopsAFastBody) {
  struct Case {
    const char* name;
    const char* target;  // "wall" (static), "box", "sphere" (dynamic)
    float speed;         // m/s of the bullet toward the target
    float targetSpeed;   // m/s of the target along the same line (away when positive)
    float start;         // the bullet's x; the target's near face is at 0.9 (0.88 a sphere)
    bool meets;
  };
  // The gap to a box face is 0.525 m (0.9 - 0.3 - 0.075). At 150 m/s the bullet covers 2.5 m a
  // step, far past the 0.2 m wall, so testing end positions alone would miss it. In the last case
  // the gap is 0.225 m and the reach 0.42 m, but the box moves 1 m in that step.
  const Case cases[] = {
      {"a static wall at 30 m/s", "wall", 30.0f, 0.0f, 0.3f, true},
      {"a static wall at 150 m/s", "wall", 150.0f, 0.0f, 0.3f, true},
      {"a light box at 25 m/s", "box", 25.0f, 0.0f, 0.3f, true},
      {"a light box at 90 m/s", "box", 90.0f, 0.0f, 0.3f, true},
      {"a sphere at 60 m/s", "sphere", 60.0f, 0.0f, 0.3f, true},
      // Within one step's reach, so the sweep finds it, but gone before the bullet comes.
      {"a box running away faster", "box", 25.0f, 60.0f, 0.6f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world, so bodies and events of one cannot reach the next.
    World w;
    auto* ph = w.emplace<Physics>();
    ph->setGravity(Vec3(0));
    Object* target = w.createObject("target");
    target->transform().setPosition(Vec3(1.0f, 0, 0));
    if (std::string(c.target) == "sphere") {
      target->addComponent<SphereCollider>()->radius = 0.12f;
    } else {
      target->addComponent<BoxCollider>()->size = Vec3(0.2f, 0.4f, 0.4f);
    }
    if (std::string(c.target) != "wall") {
      auto* rb = target->addComponent<Rigidbody>();
      rb->mass = 1.5f;
      rb->useGravity = false;
      rb->setVelocity(Vec3(c.targetSpeed, 0, 0));
    }
    auto* targetRec = target->addComponent<EventRecorder>();
    Object* bullet = w.createObject("bullet");
    bullet->transform().setPosition(Vec3(c.start, 0, 0));
    bullet->addComponent<SphereCollider>()->radius = 0.075f;
    auto* rb = bullet->addComponent<Rigidbody>();
    rb->mass = 0.4f;
    rb->useGravity = false;
    rb->collisionDetection = CollisionDetection::Continuous;
    rb->setVelocity(Vec3(c.speed, 0, 0));
    auto* rec = bullet->addComponent<EventRecorder>();
    // The step is given outright because the distances per step in the cases depend on it.
    for (int i = 0; i < 20; ++i) w.step(1.0f / 60.0f);

    if (!c.meets) {
      EXPECT_EQ(rec->count("enter"), 0);
      EXPECT_EQ(targetRec->count("enter"), 0);
      continue;
    }
    // Still on the near side, so it did not tunnel through.
    EXPECT_LT(bullet->transform().position().x, target->transform().position().x);
    ASSERT_EQ(rec->count("enter"), 1);
    EXPECT_EQ(targetRec->count("enter"), 1) << "both sides hear it";
    const Collision& hit = rec->log.front().collision;
    EXPECT_EQ(rec->log.front().kind, "enter");
    EXPECT_EQ(hit.collider, target->getComponent<Collider>());
    // Receiver's velocity minus the other's, as it was before the contact was solved: +30 for the
    // first case, not the speed left after the stop.
    EXPECT_NEAR(hit.relativeVelocity.x, c.speed, 0.05f * c.speed) << "the speed it came at";
    EXPECT_LT(hit.impulse.x, 0.0f) << "the target pushed it back";
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_LT(hit.contacts[0].normal.x, -0.9f) << "normal points from the target to the bullet";
    EXPECT_LE(hit.contacts[0].separation, 0.0f);
    // The target's centre is at x = 1, less the sphere's radius of 0.12 or half the box's width of
    // 0.2.
    const float face = std::string(c.target) == "sphere" ? 0.88f : 0.9f;
    EXPECT_NEAR(hit.contacts[0].point.x, face, 0.05f) << "on the target's surface";
  }
}

}  // namespace
}  // namespace eng::test
