// The world's kept lists of active components and the cached hierarchy state
// (active-in-hierarchy, world poses) against what a full walk of the world says,
// through every way of switching things on and off or moving them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace {

using eng::Component;
using eng::Object;
using eng::Vec3;
using eng::World;

class Base : public Component {
  ENG_COMPONENT(Base)
};
class Derived : public Base {
  ENG_COMPONENT(Derived)
};
class Other : public Component {
  ENG_COMPONENT(Other)
};

// What the kept list must hold: every enabled T on an active object, in world order.
template <class T>
std::vector<T*> scan(const World& w) {
  std::vector<T*> out;
  for (T* c : w.findObjectsOfType<T>())
    if (c->enabled()) out.push_back(c);
  return out;
}

bool walkActive(const Object* o) {
  for (; o; o = o->parent())
    if (!o->activeSelf()) return false;
  return true;
}

// A small deterministic generator, so a failure replays.
struct Lcg {
  uint32_t s = 12345;
  uint32_t next(uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  }
};

TEST(ActiveLists, MatchAFullScanThroughEveryWayOfSwitching) {
  World w;
  // One typed list exists before anything is built; another is first asked for midway.
  EXPECT_TRUE(w.activeComponents<Base>().empty());
  std::vector<eng::Ref<Object>> objects;
  for (int i = 0; i < 12; ++i) {
    Object* o =
        w.createObject("o" + std::to_string(i), i > 0 && i % 3 ? objects[i - 1].get() : nullptr);
    if (i % 2) o->addComponent<Base>();
    if (i % 3 == 0) o->addComponent<Derived>();
    if (i % 4 == 1) o->addComponent<Other>();
    objects.emplace_back(o);
  }
  Lcg rng;
  for (int op = 0; op < 600; ++op) {
    SCOPED_TRACE(op);
    std::vector<Object*> live;
    for (auto& r : objects)
      if (r) live.push_back(r.get());
    ASSERT_FALSE(live.empty());
    Object* o = live[rng.next(static_cast<uint32_t>(live.size()))];
    switch (rng.next(8)) {
      case 0:
      case 1:
        o->setActive(!o->activeSelf());
        break;
      case 2:
        if (!o->components().empty()) {
          Component& c = *o->components()[rng.next(static_cast<uint32_t>(o->components().size()))];
          c.setEnabled(!c.enabled());
        }
        break;
      case 3: {
        Object* p = live[rng.next(static_cast<uint32_t>(live.size()))];
        o->setParent(p == o || rng.next(4) == 0 ? nullptr : p, rng.next(2) == 0);
        break;
      }
      case 4:
        if (rng.next(2))
          o->addComponent<Other>();
        else
          o->addComponent<Derived>();
        break;
      case 5:
        if (live.size() > 6) {
          w.destroy(o);
          w.step(0.01f);
        }
        break;
      case 6:
        if (live.size() < 40) objects.emplace_back(w.instantiate(*o, o->parent()));
        break;
      case 7:
        objects.emplace_back(w.createObject("new", rng.next(2) ? o : nullptr));
        break;
    }
    if (op == 300) {
      EXPECT_EQ(w.activeComponents<Other>(), scan<Other>(w));
    }
    ASSERT_EQ(w.activeComponents<Base>(), scan<Base>(w));
    ASSERT_EQ(w.activeComponents<Derived>(), scan<Derived>(w));
    ASSERT_EQ(w.activeComponents<Component>(), scan<Component>(w));
    if (op > 300) {
      ASSERT_EQ(w.activeComponents<Other>(), scan<Other>(w));
    }
    for (Object* x : w.allObjects()) ASSERT_EQ(x->activeInHierarchy(), walkActive(x)) << x->path();
  }
}

// Frame hooks run over the kept list: in world order, never on what was switched off.
class Ticker : public Component {
  ENG_COMPONENT(Ticker)
 public:
  std::vector<std::string>* log = nullptr;
  void update() override { log->push_back(object().name()); }
};

TEST(ActiveLists, FrameTicksFollowWorldOrderAndSwitching) {
  World w;
  std::vector<std::string> log;
  Object* a = w.createObject("a");
  Object* b = w.createObject("b");
  Object* c = w.createObject("c", a);
  for (Object* o : {c, b, a}) o->addComponent<Ticker>()->log = &log;  // added out of order
  w.step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  log.clear();
  a->setActive(false);  // takes c with it
  w.step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
  log.clear();
  c->setParent(b);  // out from under the inactive parent
  a->setActive(true);
  b->getComponent<Ticker>()->setEnabled(false);
  w.step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

// A hook pass walks the kept list in place while its hooks switch others: what is
// switched off is not ticked (a destroyed one still is: it goes at the frame's end),
// what is switched on or added waits for the next pass, and the list comes out in
// world order.
class Switcher : public Ticker {
  ENG_COMPONENT(Switcher)
 public:
  std::function<void()> once;
  void update() override {
    Ticker::update();
    if (once) std::exchange(once, nullptr)();
  }
};

TEST(ActiveLists, SwitchingDuringAPassTakesEffectAfterIt) {
  World w;
  std::vector<std::string> log;
  std::vector<Object*> o;
  for (const char* name : {"a", "b", "c", "d", "e"}) o.push_back(w.createObject(name));
  for (Object* x : o) x->addComponent<Switcher>()->log = &log;
  o[0]->getComponent<Switcher>()->setEnabled(false);
  w.step(0.01f);
  log.clear();
  o[2]->getComponent<Switcher>()->once = [&] {
    o[3]->getComponent<Switcher>()->setEnabled(false);  // later: skipped
    o[0]->getComponent<Switcher>()->setEnabled(true);   // earlier: next pass
    o[1]->addComponent<Switcher>()->log = &log;         // added: next pass
    w.destroy(o[4]);                                    // at the frame's end
    o[2]->getComponent<Switcher>()->setEnabled(false);  // itself off and on
    o[2]->getComponent<Switcher>()->setEnabled(true);
  };
  w.step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "e"}));
  log.clear();
  w.step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b", "c"}));
}

// Each frame hook walks only the types that override it, so a type must count as
// overriding a hook it inherits from a base of its own, or declares without the macro.
class Logger : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  void note(const char* hook) { log->push_back(object().name() + "." + hook); }
};
class Quiet : public Logger {
  ENG_COMPONENT(Quiet)
};
class Steps : public Logger {
  ENG_COMPONENT(Steps)
 public:
  void fixedUpdate() override { note("fixed"); }
};
class Ticks : public Logger {
  ENG_COMPONENT(Ticks)
 public:
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
};
class InheritsTicks : public Ticks {  // overrides nothing itself
  ENG_COMPONENT(InheritsTicks)
};
class Unmarked : public Quiet {  // no macro: Quiet's answer must not stand for it
 public:
  void update() override { note("update"); }
};

TEST(ActiveLists, EachFrameHookReachesEveryTypeThatHasIt) {
  const struct {
    unsigned hooks, expected;
  } types[] = {
      {Quiet().frameHooks(), 0u},
      {Steps().frameHooks(), eng::kFixedUpdateHook},
      {Ticks().frameHooks(), eng::kUpdateHook | eng::kLateUpdateHook},
      {InheritsTicks().frameHooks(), eng::kUpdateHook | eng::kLateUpdateHook},
      {Unmarked().frameHooks(), eng::kAllFrameHooks},
      {Component().frameHooks(), eng::kAllFrameHooks},
  };
  for (size_t i = 0; i < std::size(types); ++i) EXPECT_EQ(types[i].hooks, types[i].expected) << i;

  World w;
  w.time().fixedDeltaTime = 0.01f;
  std::vector<std::string> log;
  Object* a = w.createObject("a");
  Object* b = w.createObject("b");
  b->addComponent<Quiet>()->log = &log;
  b->addComponent<Unmarked>()->log = &log;
  a->addComponent<InheritsTicks>()->log = &log;
  a->addComponent<Steps>()->log = &log;
  Ticks* late = b->addComponent<Ticks>();
  late->log = &log;
  late->setEnabled(false);
  w.step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.fixed", "a.update", "b.update", "a.late"}));
  // Enabled later, it joins each of its hooks' walks in its place in the world's order.
  log.clear();
  late->setEnabled(true);
  w.step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"a.fixed", "a.update", "b.update", "b.update", "a.late",
                                           "b.late"}));
}

// A cached world pose must follow every change above it, after it has been read.
TEST(TransformCache, ChildFollowsEveryChangeOfAnAncestor) {
  World w;
  Object* g = w.createObject("g");
  Object* p = w.createObject("p", g);
  Object* c = w.createObject("c", p);
  Object* other = w.createObject("other");
  other->transform().setLocalPosition({0, 0, 5});
  other->transform().setLocalEulerAngles({0, 90, 0});
  c->transform().setLocalPosition({1, 0, 0});
  auto expectPose = [&](const char* what) {
    SCOPED_TRACE(what);
    eng::Mat4 m(1.0f);
    for (const Object* o = c; o; o = o->parent()) m = o->transform().localMatrix() * m;
    const Vec3 expected(m * eng::Vec4(0, 0, 0, 1));
    const Vec3 got = c->transform().position();
    EXPECT_NEAR(glm::distance(got, expected), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(Vec3(c->transform().localToWorld()[3]), expected), 0.0f, 1e-4f);
    const Vec3 ahead = c->transform().rotation() * Vec3(1, 0, 0);
    const Vec3 aheadExpected = glm::normalize(Vec3(m * eng::Vec4(1, 0, 0, 0)));
    EXPECT_NEAR(glm::distance(ahead, aheadExpected), 0.0f, 1e-4f);
  };
  expectPose("start");
  g->transform().setLocalPosition({2, 3, 4});
  expectPose("grandparent moved");
  p->transform().setLocalEulerAngles({0, 0, 90});
  expectPose("parent turned");
  g->transform().setLocalScale({2, 2, 2});
  expectPose("grandparent scaled");
  EXPECT_NEAR(c->transform().lossyScale().x, 2.0f, 1e-5f);
  p->setParent(other, false);
  expectPose("parent moved under another, local kept");
  const Vec3 before = c->transform().position();
  p->setParent(g, true);
  expectPose("parent moved back, world kept");
  EXPECT_NEAR(glm::distance(c->transform().position(), before), 0.0f, 1e-4f);
}

}  // namespace
