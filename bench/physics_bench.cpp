// The cost of one physics step of an eleven-body ragdoll falling limp onto a floor and
// coming to rest there, with the joints undamped, damped (a limp body) and driven
// (a standing one).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using eng::Vec3;

struct Part {
  int parent;    // index into the table, -1 for the root
  Vec3 offset;   // joint pivot from the parent's pivot
  float radius;  // capsule (or sphere when length is 0); box when radius is 0
  float length;
  Vec3 box;
  Vec3 centre;  // collider centre from the pivot
  float mass;
  float lowX, highX, y, z;  // angular limits, degrees
};

// A person-sized ragdoll: hips, two legs of two parts, spine, head, two arms of two.
const Part kParts[] = {
    {-1, {0, 0.95f, 0}, 0, 0, {0.32f, 0.2f, 0.2f}, {0, 0, 0}, 10, 0, 0, 0, 0},
    {0, {-0.1f, -0.05f, 0}, 0.08f, 0.44f, {}, {0, -0.21f, 0}, 7, -100, 25, 25, 40},
    {1, {0, -0.42f, 0}, 0.07f, 0.48f, {}, {0, -0.24f, 0}, 4, -3, 130, 5, 5},
    {0, {0.1f, -0.05f, 0}, 0.08f, 0.44f, {}, {0, -0.21f, 0}, 7, -100, 25, 25, 40},
    {3, {0, -0.42f, 0}, 0.07f, 0.48f, {}, {0, -0.24f, 0}, 4, -3, 130, 5, 5},
    {0, {0, 0.1f, 0}, 0, 0, {0.36f, 0.44f, 0.22f}, {0, 0.2f, 0}, 20, -30, 50, 25, 25},
    {5, {-0.25f, 0.39f, 0}, 0.055f, 0.3f, {}, {0, -0.13f, 0}, 2.5f, -70, 120, 45, 80},
    {6, {0, -0.28f, 0}, 0.05f, 0.34f, {}, {0, -0.15f, 0}, 1.5f, -130, 3, 10, 10},
    {5, {0, 0.47f, 0}, 0.15f, 0, {}, {0, 0.13f, 0}, 5, -40, 40, 45, 30},
    {5, {0.25f, 0.39f, 0}, 0.055f, 0.3f, {}, {0, -0.13f, 0}, 2.5f, -70, 120, 45, 80},
    {9, {0, -0.28f, 0}, 0.05f, 0.34f, {}, {0, -0.15f, 0}, 1.5f, -130, 3, 10, 10},
};

void buildRagdoll(eng::World& world, float spring, float damper) {
  eng::Object* floor = world.createObject("floor");
  floor->transform().setPosition(Vec3(0, -0.5f, 0));
  floor->addComponent<eng::BoxCollider>()->size = Vec3(20, 1, 20);
  std::vector<eng::Object*> bodies;
  std::vector<Vec3> pivots;
  for (const Part& p : kParts) {
    Vec3 pivot = p.offset + (p.parent >= 0 ? pivots[p.parent] : Vec3(0, 1.5f, 0));
    pivots.push_back(pivot);
    eng::Object* o = world.createObject("part");
    o->transform().setPosition(pivot);
    // Tipped a little so it falls over rather than landing on its feet.
    o->transform().setRotation(eng::eulerDegrees(Vec3(0, 0, 25)));
    eng::Collider* c;
    if (p.radius == 0) {
      auto* b = o->addComponent<eng::BoxCollider>();
      b->size = p.box;
      c = b;
    } else if (p.length == 0) {
      auto* s = o->addComponent<eng::SphereCollider>();
      s->radius = p.radius;
      c = s;
    } else {
      auto* cap = o->addComponent<eng::CapsuleCollider>();
      cap->radius = p.radius;
      cap->height = p.length;
      c = cap;
    }
    c->center = p.centre;
    auto* rb = o->addComponent<eng::Rigidbody>();
    rb->mass = p.mass;
    rb->drag = 0.05f;
    rb->angularDrag = 0.6f;
    rb->collisionDetection = eng::CollisionDetection::Continuous;
    rb->maxAngularVelocity = 25;
    if (p.parent >= 0) {
      auto* j = o->addComponent<eng::ConfigurableJoint>();
      j->setConnectedBody(bodies[p.parent]->getComponent<eng::Rigidbody>());
      j->xMotion = j->yMotion = j->zMotion = eng::JointMotion::Locked;
      j->angularXMotion = j->angularYMotion = j->angularZMotion = eng::JointMotion::Limited;
      j->lowAngularXLimit = p.lowX;
      j->highAngularXLimit = p.highX;
      j->angularYLimit = p.y;
      j->angularZLimit = p.z;
      j->angularDrive.spring = spring;
      j->angularDrive.damper = damper;
    }
    bodies.push_back(o);
  }
}

// One iteration is one 0.02 s step; every 200 steps (4 s: the fall, the landing and
// the rest on the floor) the ragdoll is built anew outside the timing.
void BM_RagdollStep(benchmark::State& state) {
  const float spring = static_cast<float>(state.range(0));
  const float damper = static_cast<float>(state.range(1));
  auto world = std::make_unique<eng::World>();
  int steps = 0;
  for (auto _ : state) {
    if (steps % 200 == 0) {
      state.PauseTiming();
      world = std::make_unique<eng::World>();
      world->emplace<eng::Physics>();
      buildRagdoll(*world, spring, damper);
      state.ResumeTiming();
    }
    world->step(0.02f);
    ++steps;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RagdollStep)
    ->ArgNames({"spring", "damper"})
    ->Args({0, 0})
    ->Args({0, 2})
    ->Args({600, 30})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
