// Contracts of the object model, the frame loop, scheduled calls and sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace eng {
namespace {

// Drives small worlds by hand, frame by frame, and checks hook order, handles, lookups,
// transforms, clocks, scheduled calls, coroutines, copying and scene loads. Recorder writes its
// hooks into a journal that the test owns, so order across objects can be compared as a list of
// strings; Sequencer does the same for the steps of a coroutine, and Linker supplies references
// for the copying test. Much of the checking depends on the difference between what happens inside
// a call and what waits for the next step, so moving a step or a journal clear changes what a test
// proves. Times are reached by counting frames of this length: 60 make one second.
constexpr float kFrame = 1.0f / 60.0f;

// Records every hook into a shared journal as "name:hook".
class Recorder : public Component {
  ENG_COMPONENT(Recorder)
 public:
  // Leaves the journal null, which turns note into a no-op. This form serves tests that look at
  // counters, handles or lookups and not at hook order.
  Recorder() = default;
  Recorder(std::vector<std::string>* journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  // Counted but not noted, since the number of fixed steps in a frame depends on the clock and
  // would make the journal's content vary.
  void fixedUpdate() override { ++fixedSteps; }
  void update() override {
    ++updates;
    // Noting the first update alone keeps the journal short, so tests can run many frames and
    // still compare it whole or expect it to be empty.
    if (updates == 1) note("update");
  }
  void lateUpdate() override {
    // Pairs with the first update: once updates reaches 2 nothing is noted, and the flag stops a
    // second entry should lateUpdate run again while updates is still 1.
    if (updates == 1 && !lateNoted_) {
      lateNoted_ = true;
      note("late");
    }
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

  void Ping() { note("Ping"); }
  // Lets invoke and callMethod find Ping by its name as a string. The table is static, built on
  // the first call and shared by all Recorders.
  const MethodTable* methods() const override {
    static const MethodTable t = {ENG_METHOD(Recorder, Ping)};
    return &t;
  }

  // The clock tests set this back to 0 between measurements, so that a count covers one run.
  int fixedSteps = 0;
  int updates = 0;

 private:
  void note(const char* hook) {
    if (journal_) journal_->push_back(name_ + ":" + hook);
  }
  // Borrowed from the test and may be null.
  std::vector<std::string>* journal_ = nullptr;
  std::string name_;
  bool lateNoted_ = false;
};

TEST(Lifecycle, HooksRunInDocumentedOrder) {
  World world;
  std::vector<std::string> j;
  Object* a = world.createObject("a");
  a->addComponent<Recorder>(&j, "a");
  // Adding a component to an active object runs awake and enable inside the call, while start
  // waits for the first frame and comes just before the first update.
  EXPECT_EQ(j, (std::vector<std::string>{"a:awake", "a:enable"}));
  world.step(kFrame);
  EXPECT_EQ(j, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update", "a:late"}));

  j.clear();
  a->setActive(false);
  a->setActive(true);
  // No step was made since the journal was cleared, so both hooks must have run inside setActive.
  EXPECT_EQ(j, (std::vector<std::string>{"a:disable", "a:enable"}));  // no second awake/start

  j.clear();
  world.destroy(a);
  EXPECT_TRUE(j.empty()) << "destroy is deferred to the end of the frame";
  world.step(kFrame);
  // Has to be an ASSERT: on a journal with fewer than two entries, size() - 2 would wrap around
  // and index far outside it.
  ASSERT_GE(j.size(), 2u);
  EXPECT_EQ(j[j.size() - 2], "a:disable");
  EXPECT_EQ(j.back(), "a:destroy");
}

TEST(Lifecycle, TemplateBuildAwakesAllBeforeAnyEnable) {
  World world;
  std::vector<std::string> j;
  Object* root = world.createObject("root");
  // Must come before the first addComponent, which would otherwise run awake and enable at once.
  // The child created under root later is held back as well.
  world.beginConstruction(root);
  root->addComponent<Recorder>(&j, "root");
  Object* child = world.createObject("child", root);
  child->addComponent<Recorder>(&j, "child");
  EXPECT_TRUE(j.empty()) << "no hooks while a template is being built";
  // Releases the held hooks in two passes over the tree, parent before child. By the time an
  // onEnable runs, components elsewhere in the tree have had their awake.
  world.endConstruction(root);
  EXPECT_EQ(j,
            (std::vector<std::string>{"root:awake", "child:awake", "root:enable", "child:enable"}));
}

TEST(Lifecycle, InactiveObjectAwakesOnFirstActivation) {
  World world;
  std::vector<std::string> j;
  Object* parent = world.createObject("p");
  parent->setActive(false);
  Object* o = world.createObject("o", parent);
  // The object's own flag is on, but its parent is off, so awake is held back until the whole
  // chain above it is active.
  auto* r = o->addComponent<Recorder>(&j, "o");
  world.run(3, kFrame);
  EXPECT_TRUE(j.empty());
  EXPECT_EQ(r->updates, 0);
  parent->setActive(true);
  // Switching on the parent is enough to wake the child, and it happens inside the call. start is
  // absent because it waits for a frame.
  EXPECT_EQ(j, (std::vector<std::string>{"o:awake", "o:enable"}));
  world.step(kFrame);
  EXPECT_EQ(r->updates, 1);
}

TEST(Handles, DestroyedObjectReadsEmptyThroughEveryHandle) {
  World world;
  Object* parent = world.createObject("parent");
  Object* child = world.createObject("child", parent);
  auto* comp = child->addComponent<Recorder>();
  Ref<Object> parentRef(parent), childRef(child);
  Ref<Recorder> compRef(comp);
  // A handle typed on the base class must empty together with the one typed on Recorder.
  Ref<Component> baseRef(comp);

  world.destroy(parent, 0.5f);
  world.run(10, kFrame);  // 0.17 s: not yet
  EXPECT_TRUE(parentRef && childRef && compRef);
  // 40 frames in all, about 0.67 s, which is past the 0.5 s delay. Destroying the parent takes the
  // child and its component with it.
  world.run(30, kFrame);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(compRef);
  EXPECT_FALSE(baseRef);
  EXPECT_EQ(world.find("parent"), nullptr);
  EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr);
}

TEST(Handles, DestroyingAComponentLeavesItsObject) {
  World world;
  Object* o = world.createObject("o");
  auto* comp = o->addComponent<Recorder>();
  Ref<Recorder> ref(comp);
  world.destroy(comp);
  // Destroying a component is deferred just as for an object, so the step is needed before the
  // handle reads empty.
  world.step(kFrame);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->getComponent<Recorder>(), nullptr);
  EXPECT_TRUE(Ref<Object>(o));
}

// The free setActive / activeSelf / activeInHierarchy take a missing object (null, or
// destroyed behind its handle) as inactive and leave it alone.
TEST(Handles, NullSafeActiveHelpers) {
  World world;
  Object* parent = world.createObject("parent");
  Object* child = world.createObject("child", parent);
  Ref<Object> parentRef(parent), childRef(child), empty;

  setActive(parentRef, false);
  EXPECT_FALSE(activeSelf(parentRef));
  // The child's own flag is untouched by its parent; only its state in the hierarchy changes.
  EXPECT_TRUE(activeSelf(childRef));
  EXPECT_FALSE(activeInHierarchy(childRef));
  setActive(parent, true);
  EXPECT_TRUE(activeInHierarchy(child));

  setActive(empty, true);
  setActive(static_cast<Object*>(nullptr), true);
  EXPECT_FALSE(activeSelf(empty));
  EXPECT_FALSE(activeInHierarchy(static_cast<const Object*>(nullptr)));

  world.destroy(child);
  world.step(kFrame);
  setActive(childRef, true);  // gone: nothing happens, and nothing is dereferenced
  EXPECT_FALSE(activeSelf(childRef));
  EXPECT_FALSE(activeInHierarchy(childRef));
}

// The test build keeps its asserts, so a stale handle used as a pointer stops the run
// where it happens instead of crashing somewhere later.
TEST(HandlesDeathTest, UsingAnEmptyRefStopsTheRun) {
  World world;
  Object* o = world.createObject("o");
  Ref<Object> ref(o);
  world.destroy(o);
  world.step(kFrame);
  // The statement runs in a child process, so the abort ends that process and the test goes on.
  // The text is matched against what the child wrote to stderr.
  EXPECT_DEATH(static_cast<void>(ref->name()), "dereferenced an empty Ref");
}

TEST(Find, ByPathTagAndType) {
  World world;
  Object* level = world.createObject("Level-3");
  Object* room = world.createObject("room", level);
  Object* wall = world.createObject("wall-Left", room);
  wall->setTag("obstacle");
  Object* hidden = world.createObject("hidden", room);
  hidden->setActive(false);
  hidden->addComponent<Recorder>();

  // A path given to an object starts at its children and leaves out its own name, whereas a path
  // given to the world starts with the name of a root.
  EXPECT_EQ(level->find("room/wall-Left"), wall);
  EXPECT_EQ(level->find("room/hidden"), hidden) << "paths find inactive children";
  EXPECT_EQ(level->find("room/nope"), nullptr);
  EXPECT_EQ(world.find("Level-3/room/wall-Left"), wall);
  EXPECT_EQ(world.findWithTag("obstacle"), wall);
  EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr) << "inactive skipped by default";
  EXPECT_NE(world.findObjectOfType<Recorder>(true), nullptr);
}

TEST(Transform, WorldAndLocalStayConsistentUnderParenting) {
  World world;
  Object* p = world.createObject("p");
  p->transform().setPosition({1, 2, 3});
  p->transform().setRotation(eulerDegrees(0, 90, 0));
  p->transform().setLocalScale({2, 2, 2});
  Object* c = world.createObject("c");
  c->transform().setPosition({5, 0, 0});
  // With true the world pose is kept and the local one is recomputed. Under a parent scaled by 2,
  // the child's local scale has to become 0.5 for its world scale to stay 1.
  c->setParent(p, true);
  EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(5, 0, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(c->transform().lossyScale().x, 1.0f, 1e-5f);
  c->transform().setLocalPosition({0, 0, 1});
  // +z of a parent turned 90 degrees about y points along +x, scaled by 2.
  EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(3, 2, 3)), 0.0f, 1e-4f);

  // Just a change is checked, not a particular value: a reader can keep the number and compare it
  // later to learn that the pose has moved, even when an ancestor caused it.
  const uint64_t before = c->transform().worldVersion();
  p->transform().setPosition({0, 0, 0});
  EXPECT_NE(c->transform().worldVersion(), before) << "a parent move changes the child's version";
}

TEST(Math, EulerRoundTrip) {
  const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {300, 45, 180}, {0, 0, 90}};
  for (Vec3 e : cases) {
    const Quat q = eulerDegrees(e);
    // Several sets of angles describe one rotation, so the angles may come back different.
    // Rotations are compared instead, and abs is needed because q and -q are the same rotation.
    const Quat back = eulerDegrees(toEulerDegrees(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-4f) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(Time, FixedStepsFollowScaledTimeAndStepLength) {
  World world;
  auto* r = world.createObject("o")->addComponent<Recorder>();
  world.run(60, kFrame);  // 1 s at 0.02 -> 50 steps
  // The tolerance of 1 allows for time left over between fixed steps and for rounding when frames
  // of 1/60 s are summed.
  EXPECT_NEAR(r->fixedSteps, 50, 1);
  world.time().fixedDeltaTime = 0.01f;
  r->fixedSteps = 0;
  world.run(60, kFrame);
  EXPECT_NEAR(r->fixedSteps, 100, 1);
  world.time().timeScale = 0.1f;
  r->fixedSteps = 0;
  world.run(60, kFrame);  // 0.1 s of game time
  EXPECT_NEAR(r->fixedSteps, 10, 1);
  // Three runs of one second each; the slowed one counts in full because this clock ignores the
  // scale.
  EXPECT_NEAR(world.time().unscaledTime, 3.0, 1e-3);
  world.time().timeScale = 0.0f;
  r->fixedSteps = 0;
  world.run(30, kFrame);
  EXPECT_EQ(r->fixedSteps, 0);
}

TEST(Time, PauseHoldsScaledTimeWhateverTheScaleSays) {
  World world;
  auto* r = world.createObject("o")->addComponent<Recorder>();
  world.time().paused = true;
  for (float scale : {1.0f, 0.1f, 1.0f}) {  // an effect animating the scale meanwhile
    // A pause kept as a scale of 0 would be undone by this line, so paused has to be a state of
    // its own. The last round leaves the scale at 1, which the run after the pause relies on.
    world.time().timeScale = scale;
    world.run(20, kFrame);
  }
  EXPECT_EQ(r->fixedSteps, 0);
  // Exactly zero, not merely near it: paused frames must add nothing. The unscaled clock has
  // meanwhile run 3 x 20 frames, which is 1 s.
  EXPECT_DOUBLE_EQ(world.time().time, 0.0);
  EXPECT_NEAR(world.time().unscaledTime, 1.0, 1e-3);
  world.time().paused = false;
  world.run(60, kFrame);
  EXPECT_NEAR(r->fixedSteps, 50, 1);
  EXPECT_NEAR(world.time().time, 1.0, 1e-3);
}

TEST(Scheduled, RunsOnceAtItsTimeAndNeverWhenCancelled) {
  World world;
  std::vector<std::string> j;
  auto* r = world.createObject("o")->addComponent<Recorder>(&j, "o");
  // Gets start and the first update and late entries out of the way before the clear. Without this
  // frame they would land in the journal later and break the check that it is empty.
  world.step(kFrame);
  j.clear();
  r->invoke("Ping", 1.0f);
  EXPECT_TRUE(r->isInvoking("Ping"));
  world.run(55, kFrame);  // 0.92 s
  EXPECT_TRUE(j.empty());
  // 65 frames in all, about 1.08 s, so the call is due once; a repeating call would still show one
  // entry here, but isInvoking would stay true.
  world.run(10, kFrame);
  EXPECT_EQ(std::count(j.begin(), j.end(), "o:Ping"), 1);
  EXPECT_FALSE(r->isInvoking("Ping"));

  j.clear();
  r->invoke("Ping", 0.5f);
  // About 0.33 s, so the call is cancelled while still pending. The 60 frames after it run well
  // past the 0.5 s at which it was due.
  world.run(20, kFrame);
  r->cancelInvoke("Ping");
  EXPECT_FALSE(r->isInvoking("Ping"));
  world.run(60, kFrame);
  EXPECT_TRUE(j.empty()) << "a cancelled call never runs";

  EXPECT_FALSE(r->callMethod("NoSuchMethod"));
}

TEST(Scheduled, DiesWithItsComponent) {
  World world;
  std::vector<std::string> j;
  Object* o = world.createObject("o");
  auto* r = o->addComponent<Recorder>(&j, "o");
  r->invoke("Ping", 0.2f);
  world.destroy(o);
  // The object goes at the end of the first frame, long before the call is due at 0.2 s (12
  // frames), and 30 frames pass that moment.
  world.run(30, kFrame);
  EXPECT_EQ(std::count(j.begin(), j.end(), "o:Ping"), 0);
}

class Sequencer : public Component {
  ENG_COMPONENT(Sequencer)
 public:
  std::vector<std::string> steps;
  // Holds flow at its third wait until a test sets it to false.
  bool gate = true;
  // A coroutine that appends one step after each kind of wait, so the length of steps tells how
  // far it has come.
  Routine flow() {
    steps.push_back("begin");
    co_await nextFrame();
    steps.push_back("frame");
    co_await wait(0.5);
    steps.push_back("half");
    // The condition reads this each time it is evaluated, so the routine must not outlive its
    // component; the test on disabling and destroying covers that.
    co_await waitWhile([this] { return gate; });
    steps.push_back("gate");
    co_await waitRealtime(0.5);
    steps.push_back("end");
  }
};

TEST(Sequence, StepsInOrderOnTheirClocks) {
  World world;
  auto* s = world.createObject("s")->addComponent<Sequencer>();
  RoutineId id = s->startRoutine(s->flow());
  EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"})) << "runs up to its first wait at once";
  EXPECT_TRUE(s->isRunning(id));
  world.step(kFrame);
  EXPECT_EQ(s->steps.size(), 2u);
  // 25 frames are about 0.42 s, short of the 0.5 s wait; the next 10 bring it to 0.58 s.
  world.run(25, kFrame);
  EXPECT_EQ(s->steps.size(), 2u);
  world.run(10, kFrame);
  EXPECT_EQ(s->steps.size(), 3u);
  world.run(10, kFrame);
  // The closed gate, not a clock, holds the routine here, so more frames change nothing.
  EXPECT_EQ(s->steps.size(), 3u);
  s->gate = false;
  world.step(kFrame);
  EXPECT_EQ(s->steps.size(), 4u);
  world.time().timeScale = 0.0f;  // real-time waits ignore the scale
  // 32 frames are about 0.53 s of real time, just past the last wait of 0.5 s.
  world.run(32, kFrame);
  EXPECT_EQ(s->steps.back(), "end");
  EXPECT_FALSE(s->isRunning(id));
}

TEST(Sequence, StopsWithItsComponentDisabledOrDestroyed) {
  World world;
  Object* o = world.createObject("s");
  auto* s = o->addComponent<Sequencer>();
  RoutineId id = s->startRoutine(s->flow());
  s->setEnabled(false);
  // Checked without a step in between: disabling stops the routine inside the call.
  EXPECT_FALSE(s->isRunning(id));
  s->setEnabled(true);
  world.run(120, kFrame);
  EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"})) << "a stopped sequence never resumes";

  s->steps.clear();
  id = s->startRoutine(s->flow());
  world.destroy(o);
  world.run(60, kFrame);
  // Asks the world by id, because s points at a component that has been destroyed by now.
  EXPECT_FALSE(world.isRoutineRunning(id));
}

class Linker : public Component {
  ENG_COMPONENT(Linker)
 public:
  Ref<Object> target;
  Ref<Recorder> recorder;
  int designerValue = 0;
  // Presents the fields by name to a visitor. The copying test needs the two references here so
  // they can be repointed, and the plain value so it can be carried over.
  void reflect(FieldVisitor& v) override {
    field(v, "target", target);
    field(v, "recorder", recorder);
    field(v, "designerValue", designerValue);
  }
};

TEST(Instantiate, CopiesSubtreeAndRepointsInnerReferences) {
  World world;
  Object* outside = world.createObject("outside");
  Object* tmpl = world.createObject("tmpl");
  Object* inner = world.createObject("inner", tmpl);
  auto* rec = inner->addComponent<Recorder>();
  auto* link = tmpl->addComponent<Linker>();
  // These two references point inside the tree being copied, so the copy must refer to its own
  // counterparts and not back to the template's objects.
  link->target = Ref<Object>(inner);
  link->recorder = Ref<Recorder>(rec);
  link->designerValue = 7;
  auto* link2 = inner->addComponent<Linker>();
  // Points outside the copied tree, where no counterpart exists, so the copy has to keep this very
  // object.
  link2->target = Ref<Object>(outside);

  Object* copy = world.instantiate(*tmpl);
  auto* cl = copy->getComponent<Linker>();
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(cl->designerValue, 7);
  EXPECT_EQ(cl->target.get(), copy->find("inner"));
  EXPECT_EQ(cl->recorder.get(), copy->find("inner")->getComponent<Recorder>());
  EXPECT_EQ(copy->find("inner")->getComponent<Linker>()->target.get(), outside)
      << "references outside the copied tree stay";
}

TEST(Scenes, LoadDestroysAllButSurvivors) {
  World world;
  int builds = 0;
  // Registers the builder under index 2 without running it; builds counts its runs, one for
  // loadSceneNow and one for the deferred loadScene.
  world.setSceneBuilder(2, "Game", [&](World& w) {
    ++builds;
    w.createObject("level");
  });
  world.loadSceneNow(2);
  Object* keeper = world.createObject("services");
  keeper->dontDestroyOnLoad = true;
  // Taken as a handle so that the old level can be told from the new one, which bears the same
  // name.
  Ref<Object> level(world.find("level"));
  ASSERT_TRUE(level);
  world.loadScene(2);
  EXPECT_TRUE(level) << "the load happens at the end of the frame";
  world.step(kFrame);
  EXPECT_FALSE(level);
  EXPECT_NE(world.find("level"), nullptr);
  EXPECT_EQ(world.find("services"), keeper);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(world.activeSceneIndex(), 2);
}

TEST(Time, AHeldWorldCountsFramesAndMovesNothingElse) {
  World world;
  std::vector<std::string> j;
  auto* r = world.createObject("o")->addComponent<Recorder>(&j, "o");
  world.run(30, kFrame);
  r->invoke("Ping", 0.1f);
  // A copy, not a reference, so it keeps the values from before the hold.
  const Time before = world.time();
  const int steps = r->fixedSteps, updates = r->updates;
  int held = 0;
  float heldSeconds = 0.0f;
  world.hold([&](float dt) {
    heldSeconds += dt;
    // Releasing from inside the callback must not disturb the call in progress. The run below is
    // 30 frames as well, so the world itself does not advance in it.
    if (++held == 30) world.release();  // a hold may end itself
  });
  EXPECT_TRUE(world.held());
  world.run(30, kFrame);
  EXPECT_FALSE(world.held());
  EXPECT_EQ(held, 30);
  EXPECT_NEAR(heldSeconds, 0.5f, 1e-5f);
  EXPECT_EQ(world.time().frameCount, before.frameCount + 30) << "frame numbers go on";
  EXPECT_EQ(world.time().time, before.time);
  EXPECT_EQ(world.time().unscaledTime, before.unscaledTime);
  EXPECT_EQ(r->updates, updates);
  EXPECT_EQ(r->fixedSteps, steps);
  EXPECT_TRUE(j.empty() || j.back() != "o:Ping");
  // Released, the world goes on from where it stood: the call due in 0.1 s comes 6
  // frames later.
  world.run(5, kFrame);
  // 0.1 s is 6 frames. Checking after 5 and again after 7 keeps rounding on the sixth from
  // deciding the result.
  EXPECT_EQ(std::count(j.begin(), j.end(), "o:Ping"), 0);
  world.run(2, kFrame);
  EXPECT_EQ(std::count(j.begin(), j.end(), "o:Ping"), 1);
  EXPECT_EQ(r->updates, updates + 7);
}

TEST(Scenes, SystemsSeeTheWorldBetweenTheOldSceneAndTheNew) {
  struct Watcher : System {
    World* w = nullptr;
    std::vector<std::string> seen;
    // Called while the old scene still stands, so the second load finds its level here.
    void sceneUnloading(World& world) override {
      seen.push_back(world.find("level") ? "unloading with level" : "unloading");
    }
    // Called after the old scene is gone and before the builder runs, so no level is found on
    // either load.
    void sceneBuilding(World& world) override {
      seen.push_back(world.find("level") ? "building with level" : "building");
    }
  };
  World world;
  auto* watcher = world.emplace<Watcher>();
  world.setSceneBuilder(0, "Game", [](World& w) { w.createObject("level"); });
  world.loadSceneNow(0);
  world.loadSceneNow(0);
  EXPECT_EQ(watcher->seen, (std::vector<std::string>{"unloading", "building",
                                                     "unloading with level", "building"}));
}

}  // namespace
}  // namespace eng
