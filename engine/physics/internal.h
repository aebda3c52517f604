// Bullet-side state of the physics module. Included only by engine/physics sources.
#pragma once

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"

namespace eng::detail {

inline btVector3 toBt(Vec3 v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vec3 toVec(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(Quat q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat toQuat(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform toBt(Vec3 p, Quat q) {
  return btTransform(toBt(q), toBt(p));
}

/// Mixes a field into a change signature. Every collider, body and joint is checked
/// each step, so a float goes in by its bits (0 and -0 alike, as equal values must)
/// rather than through std::hash, which runs a byte hash over it.
template <class T>
void mixSignature(size_t& h, const T& v) {
  size_t x;
  if constexpr (std::is_same_v<T, float>) {
    uint32_t bits = 0;
    if (v != 0.0f) std::memcpy(&bits, &v, sizeof bits);
    x = bits;
  } else {
    x = std::hash<T>{}(v);
  }
  h = (h ^ x) * 0x9e3779b97f4a7c15ull;
}
inline void mixSignature(size_t& h, Vec3 v) {
  mixSignature(h, v.x);
  mixSignature(h, v.y);
  mixSignature(h, v.z);
}

/// What a Bullet collision object stands for (its user pointer).
struct ObjectInfo {
  enum class Kind { Body, Static, Trigger } kind = Kind::Static;
  BodyState* body = nullptr;      // Kind::Body
  Collider* collider = nullptr;   // Static and Trigger
  Rigidbody* attached = nullptr;  // Trigger on a body
  int layer = 0;
};

struct ColliderState {
  Collider* owner = nullptr;
  uint64_t seq = 0;           // registration order: a stable identity for event ordering
  Rigidbody* body = nullptr;  // attached body at the last sync
  // The object and its ancestors when `body` was looked up, and the body registrations
  // it was looked up under: while both stand, the lookup would find the same body.
  std::vector<const Object*> lineage;
  uint64_t lineageBodies = 0;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // own object (static or trigger)
  ObjectInfo info;
  size_t signature = 0;
  uint64_t version = 0;
  bool objectInWorld = false;
  bool objectKinematic = false;
  btTransform inBody = btTransform::getIdentity();  // shape pose in the body transform frame
  Vec3 builtScale{1.0f};
  float volume = 0.0f;
  float minHalfExtent = 0.0f;
};

struct BodyState {
  Rigidbody* owner = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  ObjectInfo info;
  std::vector<Collider*> colliders;                   // solid colliders, by compound child index
  btTransform comLocal = btTransform::getIdentity();  // body frame in the transform frame
  btTransform comLocalInverse = btTransform::getIdentity();
  bool dirty = true;    // shape and mass to rebuild
  bool direct = false;  // the single collider's shape is the body's shape
  bool inWorld = false;
  bool kinematicInWorld = false;
  int buildCount = 0;  // joints rebuild when it changes
  uint64_t version = 0;
  size_t signature = 0;
  int depth = 0;
  float minHalfExtent = 0.1f;
  btVector3 preVelocity{0, 0, 0};
  btVector3 preAngular{0, 0, 0};
  // Its motion smoothed over the last few steps, as a share of the resting speeds
  // (squared; under 1 is at rest). A resting limb held by a chain of joints and
  // contacts trembles: single steps go over the resting speeds now and then while it
  // stays where it is, and judged step by step it would never count as resting long
  // enough to sleep.
  float restMotion = 0.0f;
  // Where it was when it last began to keep still: a body that trembles in place (its
  // speed over the resting speeds for a step, and back) but stays within a centimetre
  // and a couple of degrees of that pose is resting all the same.
  btVector3 restOrigin{0, 0, 0};
  btQuaternion restTurn = btQuaternion::getIdentity();
  // Bullet's damping factors for the drags and step length they were worked out for.
  float dampedDrag = -1.0f, dampedAngularDrag = -1.0f, dampedStep = -1.0f;
  float linearDamping = 0.0f, angularDamping = 0.0f;
};

struct JointState {
  Joint* owner = nullptr;
  // The owner as its kind (a component's type never changes), one of them set.
  ConfigurableJoint* configurable = nullptr;
  HingeJoint* hinge = nullptr;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  Rigidbody* self = nullptr;
  Rigidbody* connected = nullptr;
  int selfBuild = -1;
  int connectedBuild = -1;
  size_t signature = 0;
  bool inWorld = false;
  btTransform frameSelf = btTransform::getIdentity();  // joint frame in self's transform frame
  // The drive as last applied to awake bodies; while both bodies sleep an unchanged
  // drive is left alone, a changed one wakes them.
  bool driveApplied = false;
  Quat driveTarget = quatIdentity();
  float driveSpring = 0.0f, driveDamper = 0.0f;
};

class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, const Physics& physics)
      : btCollisionDispatcher(config), physics_(physics) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

 private:
  const Physics& physics_;
};

/// Bodies whose pair may never touch (their layers do not collide) stay out of each
/// other's simulation island even while their bounds overlap, so one body awake does not
/// keep a sleeper it passes through awake with it. Bullet's own manager unites every
/// overlapping pair of the broadphase.
class IslandManager : public btSimulationIslandManager {
 public:
  explicit IslandManager(const Physics& physics) : physics_(physics) {}
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;

 private:
  const Physics& physics_;
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* config,
                const Physics& physics)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    // The world owns its island manager and deletes it with itself.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    void* mem = btAlignedAlloc(sizeof(IslandManager), 16);
    m_islandManager = new (mem) IslandManager(physics);
  }
  /// Whether each body is at rest, judged on its motion over the last few steps rather
  /// than on one step's: see BodyState::restMotion.
  void updateActivationState(btScalar timeStep) override;
  bool isPredictive(const btPersistentManifold* m) const {
    for (int i = 0; i < m_predictiveManifolds.size(); ++i)
      if (m_predictiveManifolds[i] == m) return true;
    return false;
  }
};

/// A touching pair in one step, keyed by the two colliders (lower pointer first).
struct PairData {
  bool trigger = false;
  std::vector<ContactPoint> contacts;  // as seen from the first collider
  Vec3 impulse{0.0f};                  // on the first collider
  Vec3 relativeVelocity{0.0f};         // first minus second
};
/// A touching pair, ordered by the colliders' registration sequence (not their
/// addresses), so events are raised in the same order in every run.
struct PairKey {
  PairKey(Collider* a, uint64_t seqA, Collider* b, uint64_t seqB)
      : first(a), second(b), seqFirst(seqA), seqSecond(seqB) {}
  Collider* first;
  Collider* second;
  uint64_t seqFirst;
  uint64_t seqSecond;
  bool operator<(const PairKey& o) const {
    return seqFirst != o.seqFirst ? seqFirst < o.seqFirst : seqSecond < o.seqSecond;
  }
};

struct PendingEvent {
  enum class Phase { Enter, Stay, Exit } phase = Phase::Stay;
  Ref<Collider> a, b;
  Ref<Rigidbody> bodyA, bodyB;
  PairData data;
};

/// A touching pair as last seen. The record lives as long as the pair touches, so a
/// pair that goes on touching (and every pair at rest) costs no allocation per step.
struct PairRecord {
  PendingEvent event;
  uint64_t seenInStep = 0;  // the last step it was found touching in
  bool entered = false;     // that step was its first
};

struct PhysicsImpl {
  explicit PhysicsImpl(Physics& owner);
  ~PhysicsImpl();
  static btDefaultCollisionConstructionInfo collisionPools();

  Physics& physics;
  btDefaultCollisionConfiguration config{collisionPools()};
  std::unique_ptr<Dispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<DynamicsWorld> world;
  btRigidBody fixedBody;  // the "world" end of joints with no connected body

  std::vector<ColliderState*> colliders;
  uint64_t nextColliderSeq = 1;
  std::vector<BodyState*> bodies;
  uint64_t bodyRegistrations = 1;  // changes whenever a body joins or leaves
  std::vector<JointState*> joints;
  std::map<PairKey, PairRecord> pairs;  // touching after the last step
  uint64_t contactStep = 0;
  std::vector<PendingEvent> pendingExits;
  // This step's events; the slots (and their contact lists) are reused step to step.
  std::vector<PendingEvent> events;
  size_t eventCount = 0;
  std::vector<ContactPoint> contactScratch;  // a handler's Collision::contacts

  // Steps.
  void syncIn(float dt);
  void syncOut();
  void collectAndDispatch();

  // Pieces.
  Rigidbody* findBody(const Collider& c) const;
  /// findBody, answered from the collider's last lookup while nothing it rests on changed.
  Rigidbody* attachedBody(ColliderState& s) const;
  void syncCollider(ColliderState& s);
  void rebuildBody(BodyState& b);
  void syncBody(BodyState& b, float dt);
  void syncJoint(JointState& j, float dt);
  void removeColliderObject(ColliderState& s);
  /// Wakes the sleeping dynamic bodies whose bounds overlap the box: what rested on
  /// or against something that moved or went away.
  void wakeBodiesIn(const btVector3& min, const btVector3& max);
  void wakeAround(const btCollisionObject& o);
  void removeBodyFromWorld(BodyState& b);
  void removeConstraint(JointState& j);
  void endPairsOf(Collider* c);
  Collider* colliderOf(const btCollisionObject* obj, int childIndex) const;
  /// The collider of `obj` nearest a world point (of a compound body, the child whose
  /// bounds lie nearest).
  Collider* colliderNear(const btCollisionObject* obj, const btVector3& point) const;
  btTransform bodyWorldFromTransform(const BodyState& b) const;
  PendingEvent& nextEventSlot();
  void dispatch(const PendingEvent& e);
};

/// Builds the Bullet shape of a collider at the given world scale (unowned result).
btCollisionShape* buildShape(const Collider& c, Vec3 scale, float& volume, float& minHalfExtent);
size_t colliderSignature(const Collider& c);
/// The shape's pose in world space (rotation and scaled centre).
btTransform colliderWorldPose(const Collider& c);

}  // namespace eng::detail
