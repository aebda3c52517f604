// The puppet on a small seven-bone ragdoll standing on a floor, and the animator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/puppet/puppet.h"

namespace eng {
namespace {

// One row builds two bones, a target and its ragdoll twin. position is the centre of the shape in
// world space and anchor leads from there to the joint, so the pivot is their sum: the head's is
// 1.62 - 0.12 = 1.5. A row may name only an earlier row as parent, because the constructor looks
// the parent up among the bones already made.
struct BoneSpec {
  const char* name;
  int parent;  // index into the table, -1 for the root
  Vec3 position;
  Vec3 size;  // box; x == 0 means a sphere of radius size.y
  float mass;
  Vec3 anchor;  // joint anchor, local
};

// Feet on the floor (y = 0), the neck (the head bone's pivot) at 1.5.
const BoneSpec kBones[] = {
    {"hips", -1, {0, 1.0f, 0}, {0.32f, 0.2f, 0.2f}, 3.0f, {}},
    {"spine", 0, {0, 1.3f, 0}, {0.3f, 0.4f, 0.2f}, 3.0f, {0, -0.2f, 0}},
    {"head", 1, {0, 1.62f, 0}, {0, 0.12f, 0}, 1.0f, {0, -0.12f, 0}},
    {"upperLeg.L", 0, {-0.1f, 0.7f, 0}, {0.12f, 0.4f, 0.12f}, 2.0f, {0, 0.2f, 0}},
    {"lowerLeg.L", 3, {-0.1f, 0.25f, 0}, {0.1f, 0.5f, 0.1f}, 1.5f, {0, 0.25f, 0}},
    {"upperLeg.R", 0, {0.1f, 0.7f, 0}, {0.12f, 0.4f, 0.12f}, 2.0f, {0, 0.2f, 0}},
    {"lowerLeg.R", 5, {0.1f, 0.25f, 0}, {0.1f, 0.5f, 0.1f}, 1.5f, {0, 0.25f, 0}},
};
constexpr int kBoneCount = sizeof(kBones) / sizeof(kBones[0]);

// Holds the same skeleton twice: an unsimulated target that shows the wanted pose, and a ragdoll
// of rigid bodies and joints that the puppet drives towards it. Both start in the same pose, so at
// the first step the muscles have nothing to correct.
class PuppetTest : public ::testing::Test {
 protected:
  PuppetTest() {
    physics = world.emplace<Physics>();
    Object* floor = world.createObject("floor");
    // The box is 1 thick and centred half a unit down, which puts its top face at y = 0, where the
    // lower legs end.
    floor->transform().setPosition(Vec3(0, -0.5f, 0));
    floor->addComponent<BoxCollider>()->size = Vec3(40, 1, 40);

    target = world.createObject("target");
    ragdoll = world.createObject("ragdoll");
    puppet = ragdoll->addComponent<PuppetMaster>();
    std::vector<Object*> targetBones;
    for (const BoneSpec& b : kBones) {
      // The target body is nested, so posing a bone carries its children along.
      // Bone origins sit at the joint pivots, as in a skinned skeleton, so rotating a
      // target bone swings it about its joint.
      Vec3 pivot = b.position + b.anchor;
      Object* t = world.createObject(b.name, b.parent >= 0 ? targetBones[b.parent] : target);
      targetBones.push_back(t);
      t->transform().setPosition(pivot);
      // Ragdoll bones all hang directly under the ragdoll object, unlike the nested target bones:
      // here the joints hold the limbs together, not the hierarchy.
      Object* m = world.createObject(b.name, ragdoll);
      m->transform().setPosition(pivot);
      Collider* shape;
      if (b.size.x == 0) {
        auto* sphere = m->addComponent<SphereCollider>();
        sphere->radius = b.size.y;
        shape = sphere;
      } else {
        auto* box = m->addComponent<BoxCollider>();
        box->size = b.size;
        shape = box;
      }
      // The object's origin is the pivot, so the shape is shifted back to stay centred on
      // b.position. For an upper leg the pivot is at 0.7 + 0.2 = 0.9 and the centre -0.2 below it,
      // at 0.7 again.
      shape->center = -b.anchor;
      auto* rb = m->addComponent<Rigidbody>();
      rb->mass = b.mass;
      rb->angularDrag = 0.5f;
      // The hips get no joint, so nothing but the puppet and the legs holds them up.
      if (b.parent >= 0) {
        auto* j = m->addComponent<ConfigurableJoint>();
        j->setConnectedBody(bones[b.parent]->getComponent<Rigidbody>());
        // Locked linear axes keep the two bones together at the pivot; only rotation is left,
        // within the limits below.
        j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
        j->angularXMotion = j->angularYMotion = j->angularZMotion = JointMotion::Limited;
        j->lowAngularXLimit = -90;
        j->highAngularXLimit = 90;
        j->angularYLimit = 30;
        j->angularZLimit = 40;
      }
      bones.push_back(m);
      // muscles and targets are matched by index, so both must grow by one for each bone and in
      // the same order.
      puppet->muscles.emplace_back(m);
      puppet->targets.emplace_back(t);
    }
  }
  // Adding 0.5 rounds to the nearest step count, as the float quotient can fall just short of a
  // whole number and would otherwise lose a step. 1 s gives 50 steps, 0.02 s gives one.
  void seconds(float s) { world.run(static_cast<int>(s / 0.02f + 0.5f), 0.02f); }
  // Searches the ragdoll only; the target has bones of the same names, which the tests reach
  // through target->findDeep. An unknown name gives null, and callers use the result unchecked.
  Object* bone(const char* name) {
    for (int i = 0; i < kBoneCount; ++i)
      if (bones[i]->name() == name) return bones[i];
    return nullptr;
  }
  // Pivot positions in table order, so two snapshots can be compared index by index.
  std::vector<Vec3> positions() {
    std::vector<Vec3> out;
    for (Object* b : bones) out.push_back(b->transform().position());
    return out;
  }
  // Linear speed only: a bone spinning about its own centre of mass would not show.
  float maxSpeed() {
    float s = 0;
    for (Object* b : bones) s = std::max(s, glm::length(b->getComponent<Rigidbody>()->velocity()));
    return s;
  }

  World world;
  Physics* physics = nullptr;
  Object* target = nullptr;
  Object* ragdoll = nullptr;
  PuppetMaster* puppet = nullptr;
  std::vector<Object*> bones;
};

TEST_F(PuppetTest, AlivePinnedPuppetStandsForTenSeconds) {
  // A nudge to start with: standing is held, not merely balanced.
  bone("spine")->getComponent<Rigidbody>()->addForce(Vec3(2, 0, 1), ForceMode::VelocityChange);
  // Checking every second catches slow drift as well as a fall. The neck starts at 1.5 and may
  // sink by less than 0.05; an up vector with a dot product of 0.97 leans about 14 degrees.
  for (int second = 0; second < 10; ++second) {
    seconds(1.0f);
    EXPECT_GT(bone("head")->transform().position().y, 1.45f) << "at " << second + 1 << " s";
    EXPECT_GT(glm::dot(bone("spine")->transform().up(), Vec3(0, 1, 0)), 0.97f);
    EXPECT_LT(glm::length(bone("hips")->transform().position() - Vec3(0, 1, 0)), 0.05f);
  }
  EXPECT_EQ(puppet->appliedState(), PuppetMaster::kAlive);
}

TEST_F(PuppetTest, DeadPuppetFallsAndComesToRest) {
  seconds(1.0f);
  puppet->state = PuppetMaster::kDead;
  bone("spine")->getComponent<Rigidbody>()->addForce(Vec3(1, 0, 0), ForceMode::VelocityChange);
  // Exactly one step: state is only a request, and appliedState follows when physics next runs.
  seconds(0.02f);
  EXPECT_EQ(puppet->appliedState(), PuppetMaster::kDead) << "applied at the next physics step";
  seconds(6.0f);
  EXPECT_LT(bone("head")->transform().position().y, 0.5f) << "it fell";
  EXPECT_LT(maxSpeed(), 0.05f) << "and lies still";
  for (Object* b : bones)
    EXPECT_GT(b->transform().position().y, 0.0f) << b->name() << " is above the floor";
}

// Hung up by its hips with its legs swinging out of plane: a dead puppet's joints keep
// a damper, so the legs settle, where plain limp joints let them swing on.
TEST_F(PuppetTest, DeadLimbsHungUpStopSwinging) {
  // The first row reads the puppet's default damper here, before the loop overwrites it. Both
  // cases run on the same ragdoll, the second going on from where the first left it.
  struct Case {
    float damper;
    bool settles;
  } cases[] = {{puppet->deadMuscleDamper, true}, {0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damper);
    // An absolute position, so the second case does not lift the ragdoll higher. The feet hang 1.5
    // above the floor, clear of it while they swing.
    ragdoll->transform().setPosition(Vec3(0, 1.5f, 0));
    // A kinematic body is not moved by gravity or by its joints, so the hips serve as a fixed
    // hook.
    bone("hips")->getComponent<Rigidbody>()->isKinematic = true;
    puppet->state = PuppetMaster::kDead;
    puppet->deadMuscleDamper = c.damper;
    seconds(2.0f);
    for (const char* leg : {"lowerLeg.L", "lowerLeg.R"})
      bone(leg)->getComponent<Rigidbody>()->addForce(Vec3(0, 0, 2), ForceMode::VelocityChange);
    seconds(3.0f);
    // The fastest a lower leg moves over the next second, whatever the swing's phase.
    float legs = 0.0f;
    // Taking the peak over 50 steps matters because a free swing is momentarily still at each
    // turning point. The two limits lie far apart, so a peak between 0.2 and 0.8 fails either
    // case.
    for (int k = 0; k < 50; ++k) {
      seconds(0.02f);
      for (const char* leg : {"lowerLeg.L", "lowerLeg.R"})
        legs = std::max(legs, glm::length(bone(leg)->getComponent<Rigidbody>()->velocity()));
    }
    if (c.settles)
      EXPECT_LT(legs, 0.2f);
    else
      EXPECT_GT(legs, 0.8f) << "plain limp joints should still be swinging";
  }
}

TEST_F(PuppetTest, FrozenPuppetHoldsItsPoseUnderAnImpulse) {
  seconds(1.0f);
  puppet->state = PuppetMaster::kFrozen;
  // The freeze takes effect in this step, so the snapshot must come after it.
  seconds(0.02f);
  std::vector<Vec3> held = positions();
  for (Object* b : bones) EXPECT_TRUE(b->getComponent<Rigidbody>()->isKinematic);
  // On a free spine of mass 3 this impulse would add a speed of about 167, so even a partial
  // response would show.
  bone("spine")->getComponent<Rigidbody>()->addForce(Vec3(500, 0, 0), ForceMode::Impulse);
  // And a heavy ball thrown at it.
  Object* ball = world.createObject("ball");
  ball->transform().setPosition(Vec3(-2, 1.3f, 0));
  ball->addComponent<SphereCollider>()->radius = 0.2f;
  auto* brb = ball->addComponent<Rigidbody>();
  brb->mass = 20;
  brb->setVelocity(Vec3(15, 2, 0));
  seconds(1.0f);
  // At 15 units per second from x = -2 the ball reaches the spine in about 0.11 s; unhindered it
  // would be far beyond x = 0 by now.
  EXPECT_LT(ball->transform().position().x, 0.0f) << "the ball bounced off";
  std::vector<Vec3> after = positions();
  for (int i = 0; i < kBoneCount; ++i)
    EXPECT_LT(glm::length(after[i] - held[i]), 1e-4f) << bones[i]->name();

  // Leaving frozen for dead lets it fall again.
  puppet->state = PuppetMaster::kDead;
  seconds(3.0f);
  EXPECT_FALSE(bone("head")->getComponent<Rigidbody>()->isKinematic);
  EXPECT_LT(bone("head")->transform().position().y, 0.6f);
}

TEST_F(PuppetTest, AlivePuppetFollowsTheAnimatedTarget) {
  auto* animator = target->addComponent<Animator>();
  std::string error;
  animator->controller = AnimatorController::fromJson(R"({
      "defaultPose": "stand", "blendSeconds": 0.2,
      "poses": {"stand": {"upperLeg.L": [0, 0, 0]}, "kick": {"upperLeg.L": [-60, 0, 0]}},
      "rules": [{"bool": "kicking", "pose": "kick"}]})",
                                                      &error);
  ASSERT_TRUE(animator->controller) << error;
  seconds(1.0f);
  animator->setBool("kicking", true);
  seconds(2.0f);
  Object* targetLeg = target->findDeep("upperLeg.L");
  Quat want = targetLeg->transform().rotation();
  Quat got = bone("upperLeg.L")->transform().rotation();
  Quat hips = bone("hips")->transform().rotation();
  // The target's hips never turn, so want is also the leg's rotation relative to them. hips * want
  // is then where the ragdoll's leg should point given how its own hips lean, and the angle left
  // over is the muscle's error.
  EXPECT_LT(glm::degrees(glm::angle(glm::inverse(hips * want) * got)), 12.0f)
      << "the leg is raised relative to the hips as the target's is";
  Vec3 knee = target->findDeep("lowerLeg.L")->transform().position();
  // The knee pivot rests at 0.5. With the thigh, 0.4 long, swung 60 degrees about the hip joint at
  // 0.9, it rises to 0.9 - 0.4 * cos 60 = 0.7.
  EXPECT_GT(knee.y, 0.6f) << "the target's knee is raised";
  EXPECT_LT(glm::length(bone("lowerLeg.L")->transform().position() - knee), 0.05f);
  EXPECT_GT(bone("head")->transform().position().y, 1.45f) << "standing on one leg";
}

// ---- Animator -----------------------------------------------------------------------

class AnimatorTest : public ::testing::Test {
 protected:
  // The arm sits two levels below the animator, so poses must find bones by name at any depth. The
  // ASSERT needs a void function to return from, which a constructor is not.
  void SetUp() override {
    body = world.createObject("body");
    arm = world.createObject("arm", world.createObject("shoulder", body));
    animator = body->addComponent<Animator>();
    std::string error;
    animator->controller = AnimatorController::fromJson(R"({
        "defaultPose": "idle", "blendSeconds": 0.1,
        "poses": {"idle": {"arm": [0, 0, 0]}, "idle2": {"arm": [0, 0, 20]},
                  "attack": {"arm": [0, 0, 90]}, "cower": {"arm": [45, 0, 0]}},
        "rules": [{"trigger": "attack", "pose": "attack", "hold": 0.5},
                  {"bool": "terrified", "pose": "cower"},
                  {"float": "idleValue", "poses": ["idle", "idle2"]}]})",
                                                        &error);
    ASSERT_TRUE(animator->controller) << error;
  }
  // The size of the rotation between the arm and the given pose, without its direction; 0 means
  // the pose is fully reached.
  float armAngleTo(Vec3 euler) {
    return glm::degrees(
        glm::angle(glm::inverse(eulerDegrees(euler)) * arm->transform().localRotation()));
  }
  World world;
  Object* body = nullptr;
  Object* arm = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerSwitchesPoseHoldsItThenReturns) {
  world.run(10, 0.02f);
  EXPECT_EQ(animator->currentPose(), "idle");
  animator->setTrigger("attack");
  EXPECT_TRUE(animator->getTrigger("attack"));
  world.step(0.02f);
  EXPECT_EQ(animator->currentPose(), "attack");
  EXPECT_FALSE(animator->getTrigger("attack")) << "consumed";
  // One step of 0.02 s into a blend of 0.1 s is 0.2, and 0.2 of 90 degrees is the 18 expected
  // below.
  EXPECT_NEAR(animator->blendProgress(), 0.2f, 1e-4f);
  EXPECT_NEAR(armAngleTo(Vec3(0, 0, 0)), 18.0f, 0.5f) << "a fifth of the way to 90 degrees";
  // 0.22 s since the trigger: the blend is over and the hold still runs.
  world.run(10, 0.02f);
  EXPECT_LT(armAngleTo(Vec3(0, 0, 90)), 0.01f);
  // 31 steps make 0.62 s since the trigger, so the 0.5 s hold has ended and the 0.1 s blend back
  // has had time to finish.
  world.run(20, 0.02f);  // past the 0.5 s hold
  EXPECT_EQ(animator->currentPose(), "idle");
  EXPECT_LT(armAngleTo(Vec3(0, 0, 0)), 0.01f);
}

TEST_F(AnimatorTest, BoolAndFloatParametersChooseThePose) {
  // The float picks an index into the rule's poses, held to the ends of the list: 5 gives the last
  // and -3 the first. In the last row the bool rule wins because it stands earlier in the rules;
  // that row must stay last, as the arm is measured against cower after the loop.
  struct Case {
    bool terrified;
    float idleValue;
    const char* pose;
  } cases[] = {{false, 0, "idle"},
               {false, 1, "idle2"},
               {false, 5, "idle2"},
               {false, -3, "idle"},
               {true, 1, "cower"}};
  for (const Case& c : cases) {
    animator->setBool("terrified", c.terrified);
    animator->setFloat("idleValue", c.idleValue);
    world.run(10, 0.02f);
    EXPECT_EQ(animator->currentPose(), c.pose) << c.terrified << " " << c.idleValue;
  }
  EXPECT_LT(armAngleTo(Vec3(45, 0, 0)), 0.01f);
  // Parameters never set read as false and zero rather than failing.
  EXPECT_FALSE(animator->getBool("unknown"));
  EXPECT_EQ(animator->getFloat("unknown"), 0.0f);
}

// A bad document gives a null controller and an error holding the path to the faulty part, with
// rules counted from 0. The last row is refused because its rule has no condition.
TEST(AnimatorController, RejectsBadDocumentsNamingThePlace) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {R"({"poses": {"a": {"arm": [1, 2]}}})", "poses/a/arm"},
      {R"({"poses": {"a": {}}, "defaultPose": "b"})", "defaultPose"},
      {R"({"poses": {"a": {}}, "rules": [{"bool": "x", "pose": "nope"}]})", "rules/0"},
      {R"({"poses": {"a": {}}, "rules": [{"float": "x", "poses": []}]})", "rules/0"},
      {R"({"poses": {"a": {}}, "rules": [{"pose": "a"}]})", "rules/0"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(AnimatorController::fromJson(c.json, &error), nullptr) << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// A behaviour hears the poses it is attached to: left and entered at each switch,
// updated every frame one of them plays, and nothing of the others.
struct PoseLog : StateMachineBehaviour {
  ENG_COMPONENT(PoseLog)

 public:
  std::vector<std::string> log;
  void onStateEnter(Animator& a) override { log.push_back("enter " + a.currentPose()); }
  // Repeated updates of one pose become a single log entry, so the log shows the order of events
  // while updates counts the frames.
  void onStateUpdate(Animator& a) override {
    ++updates;
    if (log.empty() || log.back() != "update " + a.currentPose())
      log.push_back("update " + a.currentPose());
  }
  void onStateExit(Animator&) override { log.push_back("exit"); }
  int updates = 0;
};

TEST_F(AnimatorTest, StateBehavioursHearOnlyTheirPoses) {
  auto* all = body->addComponent<PoseLog>();
  auto* cower = body->addComponent<PoseLog>();
  // all keeps its states empty, which stands for every pose; this one is limited to cower.
  cower->states = {"cower"};
  world.run(3, 0.02f);
  animator->setBool("terrified", true);
  world.run(4, 0.02f);
  animator->setBool("terrified", false);
  world.run(3, 0.02f);
  EXPECT_EQ(all->log,
            (std::vector<std::string>{"enter idle", "update idle", "exit", "enter cower",
                                      "update cower", "exit", "enter idle", "update idle"}));
  // 3 + 4 + 3 steps: the frame that switches pose also updates the new one, so no frame goes
  // without an update.
  EXPECT_EQ(all->updates, 10);
  EXPECT_EQ(cower->log, (std::vector<std::string>{"enter cower", "update cower", "exit"}));
  EXPECT_EQ(cower->updates, 4);
  // Cower plays again for two steps, but a disabled behaviour is not told, so its count stays at
  // 4.
  cower->setEnabled(false);
  animator->setBool("terrified", true);
  world.run(2, 0.02f);
  EXPECT_EQ(cower->updates, 4);
}

}  // namespace
}  // namespace eng
