// Our physics update of a ragdoll room against raw Bullet stepping the same world:
// the same shapes, masses, poses, drags, joint limits, solver iterations and sleeping
// thresholds, built once through our components and once straight in Bullet.
//
//   phase awake:  the first 1.5 s after the limp ragdoll is dropped (the fall, the
//                 landing, the tumble)
//   phase asleep: after 30 s, when everything has come to rest (bare constraints take
//                 longer than 12 s to settle)
//   extra:        loose boxes strewn over the floor beside the ragdoll
//
// Our ragdoll is limp the way the game's is, with a joint damper; raw Bullet has no
// such drive and steps the bare constraints. Counter `asleep` is the share of dynamic
// bodies asleep at the end.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/ragdoll_parts.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using bench::kParts;
using bench::Part;
using eng::Vec3;

constexpr float kStep = 0.02f;
constexpr int kAwakeSteps = 75;
constexpr int kSettleSteps = 1500;
constexpr float kDrag = 0.05f, kAngularDrag = 0.6f, kLimpDamper = 2.0f;
constexpr float kTilt = 25.0f;  // degrees about z, so the body falls over

struct Wall {
  Vec3 centre, size;
};
// Floor top at y = 0, the ceiling at 8, side walls at x = +-4, back and front at z = +-2.
const Wall kRoom[] = {
    {{0, -0.5f, 0}, {10, 1, 6}}, {{0, 8.5f, 0}, {10, 1, 6}},  {{-4.5f, 4, 0}, {1, 10, 6}},
    {{4.5f, 4, 0}, {1, 10, 6}},  {{0, 4, 2.5f}, {10, 10, 1}}, {{0, 4, -2.5f}, {10, 10, 1}},
};
constexpr float kBoxSize = 0.3f;
Vec3 extraBoxAt(int i) {
  return Vec3(-3.4f + 0.6f * static_cast<float>(i % 11), 0.2f + 0.5f * static_cast<float>(i / 11),
              1.2f);
}

Vec3 pivotOf(int i) {
  Vec3 p = kParts[i].offset;
  for (int k = kParts[i].parent; k >= 0; k = kParts[k].parent) p += kParts[k].offset;
  return p + Vec3(0, 1.5f, 0);
}

// ---- Ours ---------------------------------------------------------------------------

struct Ours {
  eng::World world;
  std::vector<eng::Rigidbody*> bodies;

  explicit Ours(int extra) {
    world.emplace<eng::Physics>();
    for (const Wall& w : kRoom) {
      eng::Object* o = world.createObject("wall");
      o->transform().setPosition(w.centre);
      o->addComponent<eng::BoxCollider>()->size = w.size;
    }
    const int n = static_cast<int>(std::size(kParts));
    std::vector<eng::Rigidbody*> parts;
    for (int i = 0; i < n; ++i) {
      const Part& p = kParts[i];
      eng::Object* o = world.createObject("part");
      o->transform().setPosition(pivotOf(i));
      o->transform().setRotation(eng::eulerDegrees(Vec3(0, 0, kTilt)));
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
      rb->drag = kDrag;
      rb->angularDrag = kAngularDrag;
      rb->collisionDetection = eng::CollisionDetection::Continuous;
      rb->maxAngularVelocity = 25;
      if (p.parent >= 0) {
        auto* j = o->addComponent<eng::ConfigurableJoint>();
        j->setConnectedBody(parts[p.parent]);
        j->xMotion = j->yMotion = j->zMotion = eng::JointMotion::Locked;
        j->angularXMotion = j->angularYMotion = j->angularZMotion = eng::JointMotion::Limited;
        j->lowAngularXLimit = p.lowX;
        j->highAngularXLimit = p.highX;
        j->angularYLimit = p.y;
        j->angularZLimit = p.z;
        j->angularDrive.damper = kLimpDamper;
      }
      parts.push_back(rb);
    }
    bodies = parts;
    for (int i = 0; i < extra; ++i) {
      eng::Object* o = world.createObject("box");
      o->transform().setPosition(extraBoxAt(i));
      o->addComponent<eng::BoxCollider>()->size = Vec3(kBoxSize);
      auto* rb = o->addComponent<eng::Rigidbody>();
      rb->drag = kDrag;
      rb->angularDrag = kAngularDrag;
      bodies.push_back(rb);
    }
  }
  void step() { world.step(kStep); }
  double asleep() const {
    double n = 0;
    for (auto* b : bodies) n += b->isSleeping() ? 1 : 0;
    return n / static_cast<double>(bodies.size());
  }
};

// ---- Raw Bullet ---------------------------------------------------------------------

btVector3 bt(Vec3 v) {
  return btVector3(v.x, v.y, v.z);
}

// Our drag rule (velocity *= 1 / (1 + drag dt) per step) as Bullet's damping factor.
float damping(float drag) {
  const float perStep = 1.0f / (1.0f + drag * kStep);
  return std::clamp(1.0f - std::pow(perStep, 1.0f / kStep), 0.0f, 1.0f);
}

struct Raw {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> statics, bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  btRigidBody* add(btCollisionShape* shape, float mass, const btTransform& pose,
                   float minHalf = 0.0f, bool ccd = false) {
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    ci.m_startWorldTransform = pose;
    ci.m_friction = 0.6f;
    ci.m_restitution = 0.0f;
    auto body = std::make_unique<btRigidBody>(ci);
    btRigidBody* raw = body.get();
    if (mass > 0) {
      raw->setDamping(damping(kDrag), damping(kAngularDrag));
      raw->setSleepingThresholds(0.3f, 0.3f);
      if (ccd) {
        raw->setCcdMotionThreshold(minHalf * 0.5f);
        raw->setCcdSweptSphereRadius(minHalf * 0.8f);
      }
      bodies.push_back(std::move(body));
    } else {
      statics.push_back(std::move(body));
    }
    world.addRigidBody(raw);
    return raw;
  }

  static btBoxShape* box(Vec3 size) {
    const Vec3 half = size * 0.5f;
    auto* s = new btBoxShape(bt(half));
    s->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.2f));
    return s;
  }

  explicit Raw(int extra) {
    world.getSolverInfo().m_numIterations = 15;
    for (const Wall& w : kRoom)
      add(box(w.size), 0.0f, btTransform(btQuaternion::getIdentity(), bt(w.centre)));
    const btQuaternion tilt(btVector3(0, 0, 1), glm::radians(kTilt));
    std::vector<btRigidBody*> parts;
    for (int i = 0; i < static_cast<int>(std::size(kParts)); ++i) {
      const Part& p = kParts[i];
      btCollisionShape* shape;
      float minHalf;
      if (p.radius == 0) {
        shape = box(p.box);
        minHalf = 0.5f * std::min({p.box.x, p.box.y, p.box.z});
      } else if (p.length == 0) {
        shape = new btSphereShape(p.radius);
        minHalf = p.radius;
      } else {
        shape = new btCapsuleShape(p.radius, std::max(p.length, 2 * p.radius) - 2 * p.radius);
        minHalf = p.radius;
      }
      const btTransform frame(tilt, bt(pivotOf(i)));
      const btTransform centre(btQuaternion::getIdentity(), bt(p.centre));
      btRigidBody* body = add(shape, p.mass, frame * centre, minHalf, true);
      if (p.parent >= 0) {
        btRigidBody* parent = parts[p.parent];
        // The joint frame sits at this part's pivot with the part's axes.
        const btTransform inSelf = centre.inverse();
        const btTransform inParent = parent->getWorldTransform().inverse() * frame;
        auto j = std::make_unique<btGeneric6DofSpring2Constraint>(*parent, *body, inParent, inSelf,
                                                                  RO_XYZ);
        for (int a = 0; a < 3; ++a) j->setLimit(a, 0, 0);
        j->setLimit(3, -glm::radians(p.highX), -glm::radians(p.lowX));
        j->setLimit(4, -glm::radians(p.y), glm::radians(p.y));
        j->setLimit(5, -glm::radians(p.z), glm::radians(p.z));
        for (int a = 0; a < 6; ++a) {
          j->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, a);
          j->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, a);
        }
        world.addConstraint(j.get(), true);
        joints.push_back(std::move(j));
      }
      parts.push_back(body);
    }
    for (int i = 0; i < extra; ++i)
      add(box(Vec3(kBoxSize)), 1.0f, btTransform(btQuaternion::getIdentity(), bt(extraBoxAt(i))));
  }
  ~Raw() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& b : statics) world.removeRigidBody(b.get());
  }
  void step() { world.stepSimulation(kStep, 0, kStep); }
  double asleep() const {
    double n = 0;
    for (auto& b : bodies) n += b->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
    return n / static_cast<double>(bodies.size());
  }
};

// Args: extra boxes, phase (0 awake, 1 asleep). A fresh world every `span` steps.
template <class W>
void runRoom(benchmark::State& state) {
  const int extra = static_cast<int>(state.range(0));
  const bool asleepPhase = state.range(1) != 0;
  const int span = asleepPhase ? 300 : kAwakeSteps;
  std::unique_ptr<W> w;
  int left = 0;
  double asleep = 0.0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      w = std::make_unique<W>(extra);
      if (asleepPhase)
        for (int i = 0; i < kSettleSteps; ++i) w->step();
      left = span;
      state.ResumeTiming();
    }
    w->step();
    --left;
  }
  asleep = w ? w->asleep() : 0.0;
  state.counters["asleep"] = asleep;
}

void BM_RoomOurs(benchmark::State& state) {
  runRoom<Ours>(state);
}
void BM_RoomRawBullet(benchmark::State& state) {
  runRoom<Raw>(state);
}
// Each of ours beside its raw anchor.
#define ROOM_ARGS ArgNames({"extra", "asleep"})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_RoomOurs)->ROOM_ARGS->Args({0, 0});
BENCHMARK(BM_RoomRawBullet)->ROOM_ARGS->Args({0, 0});
BENCHMARK(BM_RoomOurs)->ROOM_ARGS->Args({0, 1});
BENCHMARK(BM_RoomRawBullet)->ROOM_ARGS->Args({0, 1});
BENCHMARK(BM_RoomOurs)->ROOM_ARGS->Args({44, 0});
BENCHMARK(BM_RoomRawBullet)->ROOM_ARGS->Args({44, 0});
BENCHMARK(BM_RoomOurs)->ROOM_ARGS->Args({44, 1});
BENCHMARK(BM_RoomRawBullet)->ROOM_ARGS->Args({44, 1});

// Our step and raw Bullet's on a shared machine: the two worlds are stepped in turn,
// phase by phase, on this thread's CPU clock, so both see the same load. Counters:
// `awake` and `asleep`, ours over raw Bullet in each phase; `asleep_of_awake`, our
// asleep step over our awake step; `ours_*_us`, our steps in microseconds;
// `ours_asleep_at_10s` and `raw_asleep_at_10s`, the share of bodies asleep 10 s after
// the drop.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
template <class W>
double timeSteps(W& w, int n) {
  const double t0 = threadSeconds();
  for (int i = 0; i < n; ++i) w.step();
  return threadSeconds() - t0;
}
void BM_RoomSideBySide(benchmark::State& state) {
  const int extra = static_cast<int>(state.range(0));
  constexpr int kAsleepSteps = 300;
  constexpr int kTenSeconds = static_cast<int>(10.0f / kStep + 0.5f);
  double oursAwake = 0, rawAwake = 0, oursAsleep = 0, rawAsleep = 0, oursAt10 = 0, rawAt10 = 0;
  for (auto _ : state) {
    Ours ours(extra);
    Raw raw(extra);
    oursAwake += timeSteps(ours, kAwakeSteps);
    rawAwake += timeSteps(raw, kAwakeSteps);
    for (int i = kAwakeSteps; i < kSettleSteps; ++i) {
      ours.step();
      raw.step();
      if (i + 1 == kTenSeconds) {
        oursAt10 += ours.asleep();
        rawAt10 += raw.asleep();
      }
    }
    oursAsleep += timeSteps(ours, kAsleepSteps);
    rawAsleep += timeSteps(raw, kAsleepSteps);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["awake"] = oursAwake / rawAwake;
  state.counters["asleep"] = oursAsleep / rawAsleep;
  state.counters["asleep_of_awake"] = (oursAsleep / kAsleepSteps) / (oursAwake / kAwakeSteps);
  state.counters["ours_awake_us"] = oursAwake / (n * kAwakeSteps) * 1e6;
  state.counters["ours_asleep_us"] = oursAsleep / (n * kAsleepSteps) * 1e6;
  state.counters["ours_asleep_at_10s"] = oursAt10 / n;
  state.counters["raw_asleep_at_10s"] = rawAt10 / n;
}
BENCHMARK(BM_RoomSideBySide)
    ->ArgName("extra")
    ->Arg(0)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomSideBySide)
    ->ArgName("extra")
    ->Arg(44)
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

}  // namespace
