// A world with physics and small scene builders shared by the physics tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace eng::test {

/// Records every contact and trigger event its object receives.
class EventRecorder : public Component {
  ENG_COMPONENT(EventRecorder)
 public:
  struct Entry {
    std::string kind;  // "enter", "stay", "exit", "trigger-enter", ...
    std::string other;
    Collision collision;
  };
  std::vector<Entry> log;
  int count(const std::string& kind) const {
    int n = 0;
    for (auto& e : log) n += e.kind == kind;
    return n;
  }
  void onCollisionEnter(const Collision& c) override { add("enter", c); }
  void onCollisionStay(const Collision& c) override { add("stay", c); }
  void onCollisionExit(const Collision& c) override { add("exit", c); }
  void onTriggerEnter(Collider& c) override {
    log.push_back({"trigger-enter", c.object().name(), {}});
  }
  void onTriggerStay(Collider& c) override {
    log.push_back({"trigger-stay", c.object().name(), {}});
  }
  void onTriggerExit(Collider& c) override {
    log.push_back({"trigger-exit", c.object().name(), {}});
  }

 private:
  void add(const char* kind, const Collision& c) {
    log.push_back({kind, c.object ? c.object->name() : std::string("<gone>"), c});
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { physics = world.emplace<Physics>(); }

  /// A static box (no body) of full size `size` centred at `pos`.
  Object* staticBox(const std::string& name, Vec3 pos, Vec3 size) {
    Object* o = world.createObject(name);
    o->transform().setPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  Object* floor() { return staticBox("floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }
  Object* dynamicBox(const std::string& name, Vec3 pos, Vec3 size = Vec3(1), float mass = 1.0f) {
    Object* o = world.createObject(name);
    o->transform().setPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    o->addComponent<Rigidbody>()->mass = mass;
    return o;
  }
  Object* dynamicSphere(const std::string& name, Vec3 pos, float radius, float mass = 1.0f) {
    Object* o = world.createObject(name);
    o->transform().setPosition(pos);
    o->addComponent<SphereCollider>()->radius = radius;
    o->addComponent<Rigidbody>()->mass = mass;
    return o;
  }
  /// Runs whole physics steps of the current step length.
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step(world.time().fixedDeltaTime);
  }
  void seconds(float s) { steps(static_cast<int>(s / world.time().fixedDeltaTime + 0.5f)); }

  World world;
  Physics* physics = nullptr;
};

}  // namespace eng::test
