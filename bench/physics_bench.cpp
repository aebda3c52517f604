// The cost of one physics step of an eleven-body ragdoll falling limp onto a floor and
// coming to rest there, with the joints undamped, damped (a limp body) and driven
// (a standing one).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/ragdoll_parts.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using bench::kParts;
using bench::Part;

using eng::Vec3;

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
