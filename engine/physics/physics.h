// The physics world (Bullet inside; no Bullet type appears in the engine API).
//
//   world.emplace<Physics>();             // before any physics component is enabled
//   auto* rb = obj->addComponent<Rigidbody>();
//   obj->addComponent<BoxCollider>()->size = {1, 1, 1};
//
// Each System::fixedStep(world, dt) runs exactly one simulation step of dt seconds,
// so a change of Time::fixedDeltaTime is followed from the next step. One step:
//   1. sync in: new/changed colliders and joints are built; bodies moved by game code
//      are teleported; kinematic bodies follow their transforms; pending forces apply
//   2. simulate
//   3. sync out: dynamic bodies write their pose to their transforms
//   4. contact and trigger pairs are compared with the previous step's and the
//      enter / stay / exit events are dispatched (never from inside the simulation)
// Events go to every component of both objects of a pair (and, for a collider on a
// child of a body, of the body's object too), while the receiving object is active.
// Handlers may destroy (deferred), disable colliders, add components and start
// routines. An exit is also raised when a pair's collider is disabled or destroyed;
// it is delivered after the next step.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace eng {

/// Bit i selects layer i.
using LayerMask = uint32_t;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
/// Layer 2 is "ignore queries"; the default query mask skips it.
constexpr int kIgnoreRaycastLayer = 2;
constexpr LayerMask kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);
/// A query distance of infinity is clamped to this many metres.
constexpr float kMaxQueryDistance = 10000.0f;

/// Whether a query reports trigger colliders.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Collider* collider = nullptr;
  /// The collider's body, nullptr for a static collider.
  Rigidbody* rigidbody = nullptr;
  /// World point of the hit (for a sweep: on the hit surface; the start centre for a
  /// collider already overlapping at the start).
  Vec3 point{0.0f};
  /// Surface normal at the hit, world space (minus the direction for a start overlap).
  Vec3 normal{0.0f};
  /// Metres along the ray or sweep; 0 for a collider overlapping at the start.
  float distance = 0.0f;
  Object* object() const { return collider ? &collider->object() : nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

struct ContactPoint {
  /// World point between the two surfaces.
  Vec3 point{0.0f};
  /// World normal pointing from the other collider towards this one.
  Vec3 normal{0.0f};
  /// Negative when penetrating, metres.
  float separation = 0.0f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

/// What a contact handler receives. Pointers are valid for the duration of the call;
/// keep Refs to hold on. In an exit raised because the other collider was destroyed,
/// `collider`, `rigidbody` and `object` are nullptr and `contacts` is empty.
struct Collision {
  /// The other collider, its body (nullptr when static) and its object.
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Object* object = nullptr;
  /// The receiving side's collider.
  Collider* thisCollider = nullptr;
  std::vector<ContactPoint> contacts;
  /// Velocity of this side minus the other side at the first contact point, m/s.
  Vec3 relativeVelocity{0.0f};
  /// Total impulse the solver applied in the step, N*s (on this side).
  Vec3 impulse{0.0f};
  Transform* transform() const { return object ? &object->transform() : nullptr; }
};

namespace detail {
struct PhysicsImpl;
}

class Physics : public System {
 public:
  Physics();
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// m/s^2; default (0, -9.81, 0).
  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);
  /// Constraint solver iterations per step (ragdolls like 15 or more).
  int solverIterations() const;
  void setSolverIterations(int n);

  /// Layer collision matrix (symmetric). All pairs collide by default.
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;
  /// Mask of the layers that collide with `layer`.
  LayerMask collisionMask(int layer) const;

  /// Steps simulated so far.
  int64_t stepCount() const { return stepCount_; }
  /// Length of the last step in seconds (0 before the first).
  float lastStepSeconds() const { return lastStep_; }
  /// Wall-clock seconds spent inside the steps so far (contact handlers included),
  /// for benchmarks and profiling overlays.
  double busySeconds() const { return busySeconds_; }

  // ---- Queries (world space; `direction` need not be normalised) ------------------
  /// The closest hit along the ray within maxDistance. False when nothing is hit.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
               QueryTriggers triggers = QueryTriggers::Ignore) const;
  /// Every collider the ray crosses, closest first.
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore) const;
  /// Every collider a sphere touches as it sweeps from `origin`, including those it
  /// overlaps at the start (distance 0); one hit per collider, closest first.
  std::vector<RaycastHit> sphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                        float maxDistance, LayerMask mask = kDefaultRaycastLayers,
                                        QueryTriggers triggers = QueryTriggers::Ignore) const;
  /// The same for a box of `halfExtents` rotated by `orientation`.
  std::vector<RaycastHit> boxCastAll(Vec3 centre, Vec3 halfExtents, Vec3 direction,
                                     Quat orientation, float maxDistance,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore) const;
  /// Every collider overlapping the sphere, in no particular order.
  std::vector<Collider*> overlapSphere(Vec3 centre, float radius,
                                       LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;

  // ---- System ---------------------------------------------------------------------
  void fixedStep(World& world, float dt) override;
  /// A scene that starts with nothing left in the physics world (every body, collider
  /// and joint of the last one gone) starts on a fresh Bullet world, with the same
  /// settings: the broadphase's tree and the contact caches keep a history of what they
  /// held, so a level loaded after another would not step exactly as the same level
  /// loaded first (a replay re-runs a level in a world of its own).
  void sceneBuilding(World& world) override;
  void componentDestroyed(World& world, Component& c) override;

  // ---- Registration, called by the components' enable/disable hooks ----------------
  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);

 private:
  std::unique_ptr<detail::PhysicsImpl> impl_;
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::array<LayerMask, 32> layerMatrix_;
  int64_t stepCount_ = 0;
  float lastStep_ = 0.0f;
  double busySeconds_ = 0.0;
  friend struct detail::PhysicsImpl;
};

}  // namespace eng
