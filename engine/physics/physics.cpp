// The physics world: registration, the two-way sync with transforms, the step, and
// contact and trigger events.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "engine/physics/internal.h"
#include "engine/platform/log.h"

namespace eng {

using namespace detail;

namespace {

// Contact points farther apart than this (metres) do not count as touching; Bullet
// keeps points a little beyond the surface for warm starting.
constexpr float kContactOffset = 0.01f;

const ObjectInfo* infoOf(const btCollisionObject* o) {
  return static_cast<const ObjectInfo*>(o->getUserPointer());
}

Rigidbody* ownerBody(const ObjectInfo& i) {
  if (i.kind == ObjectInfo::Kind::Body) return i.body ? i.body->owner : nullptr;
  return i.attached;
}

// The two surface materials are averaged, whatever Bullet would multiply.
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
  auto* c0 = static_cast<const Collider*>(w0->getCollisionShape()->getUserPointer());
  auto* c1 = static_cast<const Collider*>(w1->getCollisionShape()->getUserPointer());
  static const PhysicMaterial kDefault;
  const PhysicMaterial& m0 = (c0 && c0->material) ? *c0->material : kDefault;
  const PhysicMaterial& m1 = (c1 && c1->material) ? *c1->material : kDefault;
  cp.m_combinedFriction = 0.5f * (m0.friction + m1.friction);
  cp.m_combinedRestitution = 0.5f * (m0.bounciness + m1.bounciness);
  return true;
}

bool pairAllowed(const Physics& physics, const btCollisionObject* a, const btCollisionObject* b) {
  const ObjectInfo* ia = infoOf(a);
  const ObjectInfo* ib = infoOf(b);
  if (!ia || !ib) return true;
  Rigidbody* ra = ownerBody(*ia);
  Rigidbody* rb = ownerBody(*ib);
  if (ra && ra == rb) return false;
  if (!physics.layersCollide(ia->layer, ib->layer)) return false;
  bool trigger = ia->kind == ObjectInfo::Kind::Trigger || ib->kind == ObjectInfo::Kind::Trigger;
  if (trigger) {
    if (!ra && !rb) return false;
  } else if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) {
    return false;
  }
  return a->checkCollideWith(b) && b->checkCollideWith(a);
}

int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

void DynamicsWorld::updateActivationState(btScalar timeStep) {
  // Bullet's own rule for the dynamic bodies of ours, with two changes: the motion a
  // body is judged on is smoothed over kRestSmoothing seconds, and a body that keeps
  // within kRestReach and kRestTurn of where it began to keep still is resting whatever
  // its speed does meanwhile.
  constexpr float kRestSmoothing = 0.1f;
  constexpr float kRestReach = 0.01f;  // metres
  constexpr float kRestTurn = 0.035f;  // radians, two degrees
  const float blend = std::min(1.0f, timeStep / kRestSmoothing);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body == nullptr) continue;
    const ObjectInfo* info = static_cast<const ObjectInfo*>(body->getUserPointer());
    BodyState* state = info && info->kind == ObjectInfo::Kind::Body ? info->body : nullptr;
    const int activation = body->getActivationState();
    if (state == nullptr || body->isStaticOrKinematicObject()) {
      body->updateDeactivation(timeStep);
    } else if (activation != ISLAND_SLEEPING && activation != DISABLE_DEACTIVATION) {
      const float lin = body->getLinearSleepingThreshold();
      const float ang = body->getAngularSleepingThreshold();
      const float motion =
          std::max(body->getLinearVelocity().length2() / std::max(lin * lin, 1e-12f),
                   body->getAngularVelocity().length2() / std::max(ang * ang, 1e-12f));
      const btTransform& pose = body->getWorldTransform();
      // Woken by a push or a touch (or moving), it starts from what it does now.
      const bool fresh = body->getDeactivationTime() == 0.0f;
      if (fresh) state->restMotion = motion;
      state->restMotion += (motion - state->restMotion) * blend;
      const bool inPlace =
          !fresh && (pose.getOrigin() - state->restOrigin).length2() < kRestReach * kRestReach &&
          pose.getRotation().angleShortestPath(state->restTurn) < kRestTurn;
      if (!inPlace) {
        state->restOrigin = pose.getOrigin();
        state->restTurn = pose.getRotation();
      }
      if (state->restMotion < 1.0f || inPlace) {
        body->setDeactivationTime(body->getDeactivationTime() + timeStep);
      } else {
        body->setDeactivationTime(0.0f);
        body->setActivationState(ACTIVE_TAG);
      }
    }
    if (body->wantsSleeping()) {
      if (body->isStaticOrKinematicObject()) {
        body->setActivationState(ISLAND_SLEEPING);
      } else {
        if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
        if (body->getActivationState() == ISLAND_SLEEPING) {
          body->setAngularVelocity(btVector3(0, 0, 0));
          body->setLinearVelocity(btVector3(0, 0, 0));
        }
      }
    } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
      body->setActivationState(ACTIVE_TAG);
    }
  }
}

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!a->isActive() && !b->isActive()) return false;
  return pairAllowed(physics_, a, b);
}

void IslandManager::updateActivationState(btCollisionWorld* world, btDispatcher*) {
  // As Bullet numbers them: the index of each moving body in its island tag.
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  int index = 0;
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
    o->setCompanionId(-1);
    o->setHitFraction(btScalar(1.0));
  }
  initUnionFind(index);
  btOverlappingPairCache* cache = world->getPairCache();
  btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  for (int i = 0; i < cache->getNumOverlappingPairs(); ++i) {
    auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    if (!a || !b || !a->mergesSimulationIslands() || !b->mergesSimulationIslands()) continue;
    const ObjectInfo* ia = infoOf(a);
    const ObjectInfo* ib = infoOf(b);
    if (ia && ib && !physics_.layersCollide(ia->layer, ib->layer)) continue;
    getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
  }
}

// ---- PhysicsImpl -------------------------------------------------------------------

btDefaultCollisionConstructionInfo PhysicsImpl::collisionPools() {
  // Bullet's defaults pool 4096 contact manifolds and as many collision algorithms,
  // every page written when the world is made (4 MiB); a room keeps a few hundred at
  // most, and a full pool hands out heap memory instead.
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

PhysicsImpl::PhysicsImpl(Physics& owner)
    : physics(owner), fixedBody(0.0f, nullptr, nullptr, btVector3(0, 0, 0)) {
  dispatcher = std::make_unique<Dispatcher>(&config, owner);
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), &broadphase, &solver, &config, owner);
  world->getSolverInfo().m_numIterations = 15;
  fixedBody.setMassProps(0.0f, btVector3(0, 0, 0));
  gContactAddedCallback = combineMaterials;
}

PhysicsImpl::~PhysicsImpl() {
  for (JointState* j : joints) {
    removeConstraint(*j);
    j->owner->state_ = nullptr;
    delete j;
  }
  for (ColliderState* c : colliders) {
    removeColliderObject(*c);
    c->owner->state_ = nullptr;
  }
  for (BodyState* b : bodies) {
    removeBodyFromWorld(*b);
    b->owner->state_ = nullptr;
    delete b;
  }
  for (ColliderState* c : colliders) delete c;
}

Rigidbody* PhysicsImpl::findBody(const Collider& c) const {
  for (const Object* o = &c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = detail::componentAs<Rigidbody>(comp.get()); rb && rb->state_) return rb;
  return nullptr;
}

Rigidbody* PhysicsImpl::attachedBody(ColliderState& s) const {
  const Object& own = s.owner->object();
  // Its own object's body (one body to an object).
  if (s.body && &s.body->object() == &own) return s.body;
  bool same = s.lineageBodies == bodyRegistrations;
  size_t depth = 0;
  for (const Object* o = &own; o && same; o = o->parent(), ++depth)
    same = depth < s.lineage.size() && s.lineage[depth] == o;
  if (same && depth == s.lineage.size()) return s.body;
  s.lineage.clear();
  for (const Object* o = &own; o; o = o->parent()) s.lineage.push_back(o);
  s.lineageBodies = bodyRegistrations;
  return findBody(*s.owner);
}

btTransform PhysicsImpl::bodyWorldFromTransform(const BodyState& b) const {
  const Transform& t = b.owner->transform();
  return toBt(t.position(), t.rotation()) * b.comLocal;
}

namespace {

struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o && !o->isStaticOrKinematicObject() && o->getActivationState() == ISLAND_SLEEPING)
      o->activate();
    return true;
  }
};

}  // namespace

void PhysicsImpl::wakeBodiesIn(const btVector3& min, const btVector3& max) {
  WakeCallback wake;
  broadphase.aabbTest(min, max, wake);
}

void PhysicsImpl::wakeAround(const btCollisionObject& o) {
  if (const btBroadphaseProxy* p = o.getBroadphaseHandle())
    wakeBodiesIn(p->m_aabbMin, p->m_aabbMax);
}

void PhysicsImpl::removeColliderObject(ColliderState& s) {
  if (s.object && s.objectInWorld) wakeAround(*s.object);
  if (s.object && s.objectInWorld) world->removeCollisionObject(s.object.get());
  s.objectInWorld = false;
  s.object.reset();
}

void PhysicsImpl::removeBodyFromWorld(BodyState& b) {
  if (b.inWorld) wakeAround(*b.body);
  if (b.inWorld) world->removeRigidBody(b.body.get());
  b.inWorld = false;
}

void PhysicsImpl::removeConstraint(JointState& j) {
  if (j.constraint && j.inWorld) world->removeConstraint(j.constraint.get());
  j.inWorld = false;
  j.constraint.reset();
}

Collider* PhysicsImpl::colliderOf(const btCollisionObject* obj, int childIndex) const {
  const ObjectInfo* info = infoOf(obj);
  if (!info) return nullptr;
  if (info->kind != ObjectInfo::Kind::Body) return info->collider;
  const BodyState* b = info->body;
  if (b && b->direct) return b->colliders.empty() ? nullptr : b->colliders[0];
  if (!b || childIndex < 0 || childIndex >= static_cast<int>(b->colliders.size())) return nullptr;
  return b->colliders[childIndex];
}

Collider* PhysicsImpl::colliderNear(const btCollisionObject* obj, const btVector3& point) const {
  const ObjectInfo* info = infoOf(obj);
  if (!info || info->kind != ObjectInfo::Kind::Body || !info->body || info->body->direct)
    return colliderOf(obj, -1);
  const BodyState& b = *info->body;
  const btCompoundShape* compound = b.compound.get();
  if (!compound || compound->getNumChildShapes() != static_cast<int>(b.colliders.size()))
    return nullptr;
  int best = -1;
  btScalar bestDistance = SIMD_INFINITY;
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    btVector3 lo, hi;
    compound->getChildShape(i)->getAabb(obj->getWorldTransform() * compound->getChildTransform(i),
                                        lo, hi);
    const btVector3 nearest(std::clamp(point.x(), lo.x(), hi.x()),
                            std::clamp(point.y(), lo.y(), hi.y()),
                            std::clamp(point.z(), lo.z(), hi.z()));
    const btScalar distance = (nearest - point).length2();
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return colliderOf(obj, best);
}

void PhysicsImpl::endPairsOf(Collider* c) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->first.first == c || it->first.second == c) {
      PendingEvent e = std::move(it->second.event);
      e.phase = PendingEvent::Phase::Exit;
      e.data.contacts.clear();
      pendingExits.push_back(std::move(e));
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
}

// Retired shapes may still sit in a compound until the body is rebuilt this step.
namespace {
thread_local std::vector<std::unique_ptr<btCollisionShape>> gRetiredShapes;
}

void PhysicsImpl::syncCollider(ColliderState& s) {
  Collider& c = *s.owner;
  Rigidbody* rb = attachedBody(s);
  size_t sig = colliderSignature(c);
  Vec3 scale = c.transform().lossyScale();
  uint64_t ver = c.transform().worldVersion();
  bool shapeChanged = !s.shape || sig != s.signature || scale != s.builtScale;
  bool bodyChanged = rb != s.body;
  s.info.layer = c.object().layer();

  if (shapeChanged || bodyChanged) {
    // Leave the previous home.
    if (s.body && s.body->state_ && !s.object) {
      BodyState& old = *s.body->state_;
      std::replace(old.colliders.begin(), old.colliders.end(), &c, static_cast<Collider*>(nullptr));
      old.dirty = true;
    }
    removeColliderObject(s);
    if (shapeChanged) {
      if (s.shape) gRetiredShapes.push_back(std::move(s.shape));
      s.shape.reset(buildShape(c, scale, s.volume, s.minHalfExtent));
      s.shape->setUserPointer(&c);
      s.builtScale = scale;
      s.signature = sig;
    }
    s.body = rb;
    bool own = c.isTrigger || rb == nullptr;
    if (!own) {
      BodyState& b = *rb->state_;
      const Transform& bt = rb->transform();
      s.inBody = toBt(bt.position(), bt.rotation()).inverse() * colliderWorldPose(c);
      b.colliders.push_back(&c);
      b.dirty = true;
    } else {
      s.object = std::make_unique<btCollisionObject>();
      s.object->setCollisionShape(s.shape.get());
      s.object->setWorldTransform(colliderWorldPose(c));
      s.info.kind = c.isTrigger ? ObjectInfo::Kind::Trigger : ObjectInfo::Kind::Static;
      s.info.collider = &c;
      s.info.attached = rb;
      s.object->setUserPointer(&s.info);
      int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
      if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      int group = btBroadphaseProxy::DefaultFilter;
      int mask = btBroadphaseProxy::AllFilter;
      if (rb) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        s.object->setActivationState(DISABLE_DEACTIVATION);
      } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // Asleep, as Bullet keeps its own static bodies: a pair of a sleeping body and
        // a static collider is then not tested again until the body wakes. Bounds are
        // still refreshed every step (Bullet's default), which keeps the broadphase's
        // pair order, and so every awake simulation, exactly as it was.
        s.object->setActivationState(ISLAND_SLEEPING);
        if (!c.isTrigger) {
          group = btBroadphaseProxy::StaticFilter;
          mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
        }
      }
      s.object->setCollisionFlags(flags);
      world->addCollisionObject(s.object.get(), group, mask);
      s.objectInWorld = true;
      // Something appearing where a body sleeps wakes it.
      if (!rb) wakeAround(*s.object);
    }
    s.version = ver;
    return;
  }
  if (ver == s.version) return;
  s.version = ver;
  if (s.object) {
    // A static collider moved by game code keeps the broadphase up to date, and wakes
    // what slept where it was and where it is now.
    if (!rb) wakeAround(*s.object);
    s.object->setWorldTransform(colliderWorldPose(c));
    world->updateSingleAabb(s.object.get());
    if (!rb) wakeAround(*s.object);
  } else if (s.body && s.body->state_ && &s.body->object() != &c.object()) {
    // A collider on a child object may move within its body. On the body's own object
    // its pose in the body follows from its centre and scale alone, which are part of
    // its signature.
    const Transform& bt = s.body->transform();
    btTransform rel = toBt(bt.position(), bt.rotation()).inverse() * colliderWorldPose(c);
    btTransform& old = s.inBody;
    if ((rel.getOrigin() - old.getOrigin()).length2() > 1e-10f ||
        std::abs(std::abs(rel.getRotation().dot(old.getRotation())) - 1.0f) > 1e-6f) {
      s.inBody = rel;
      s.body->state_->dirty = true;
    }
  }
}

void PhysicsImpl::rebuildBody(BodyState& b) {
  Rigidbody& rb = *b.owner;
  b.colliders.erase(std::remove(b.colliders.begin(), b.colliders.end(), nullptr),
                    b.colliders.end());
  // Joints hold Bullet body pointers and frames in the body's mass frame: drop them
  // here, they rebuild against the new frame.
  for (JointState* j : joints)
    if (j->self == &rb || j->connected == &rb) removeConstraint(*j);

  removeBodyFromWorld(b);
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
  float mass = std::max(rb.mass, 1e-4f);
  btVector3 inertia(1, 1, 1);
  b.minHalfExtent = 1e9f;
  b.direct = b.colliders.size() == 1;
  if (b.direct) {
    // One collider: the body uses its shape directly, which Bullet's continuous
    // collision needs (it only sweeps convex bodies).
    ColliderState& cs = *b.colliders[0]->state_;
    cs.shape->calculateLocalInertia(mass, inertia);
    b.comLocal = cs.inBody;
    b.minHalfExtent = cs.minHalfExtent;
  } else if (!b.colliders.empty()) {
    float totalVolume = 0.0f;
    for (Collider* c : b.colliders) totalVolume += std::max(c->state_->volume, 1e-9f);
    std::vector<btScalar> masses;
    for (Collider* c : b.colliders) {
      compound->addChildShape(c->state_->inBody, c->state_->shape.get());
      masses.push_back(mass * std::max(c->state_->volume, 1e-9f) / totalVolume);
      b.minHalfExtent = std::min(b.minHalfExtent, c->state_->minHalfExtent);
    }
    btTransform principal;
    compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    btTransform inv = principal.inverse();
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      compound->updateChildTransform(i, inv * b.colliders[i]->state_->inBody, false);
    compound->recalculateLocalAabb();
    b.comLocal = principal;
  } else {
    b.comLocal = btTransform::getIdentity();
    inertia = btVector3(1, 1, 1) * (0.01f * mass);
    b.minHalfExtent = 0.1f;
  }
  b.comLocalInverse = b.comLocal.inverse();
  bool kinematic = rb.isKinematic;
  btVector3 linear = toBt(rb.velocity_);
  btVector3 angular = toBt(rb.angularVelocity_);
  if (b.body) {
    linear = b.body->getLinearVelocity();
    angular = b.body->getAngularVelocity();
    b.body->setCollisionShape(b.direct ? b.colliders[0]->state_->shape.get() : compound.get());
  } else {
    btRigidBody::btRigidBodyConstructionInfo ci(
        mass, nullptr, b.direct ? b.colliders[0]->state_->shape.get() : compound.get(), inertia);
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserPointer(&b.info);
    b.body->setSleepingThresholds(0.3f, 0.3f);
  }
  b.compound = std::move(compound);
  int flags = b.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (kinematic) {
    b.body->setMassProps(0.0f, btVector3(0, 0, 0));
    b.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Awake while it moves (syncBody wakes it on every move); a kinematic body that
    // stands still falls asleep and stops waking what rests against it.
    b.body->forceActivationState(ACTIVE_TAG);
    linear = angular = btVector3(0, 0, 0);
  } else {
    b.body->setMassProps(mass, inertia);
    b.body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->forceActivationState(rb.wantSleep_ ? ISLAND_SLEEPING : ACTIVE_TAG);
  }
  b.body->updateInertiaTensor();
  btTransform pose = bodyWorldFromTransform(b);
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->setLinearVelocity(linear);
  b.body->setAngularVelocity(angular);
  world->addRigidBody(b.body.get());
  b.inWorld = true;
  b.kinematicInWorld = kinematic;
  b.version = rb.transform().worldVersion();
  b.dirty = false;
  ++b.buildCount;
}

void PhysicsImpl::syncBody(BodyState& b, float dt) {
  Rigidbody& rb = *b.owner;
  size_t sig = 0;
  mixSignature(sig, rb.mass);
  if (sig != b.signature || rb.isKinematic != b.kinematicInWorld) b.dirty = true;
  b.signature = sig;
  b.depth = depthOf(rb.object());
  b.info.layer = rb.object().layer();
  if (b.dirty) rebuildBody(b);
  btRigidBody& body = *b.body;

  Transform& t = rb.transform();
  uint64_t ver = t.worldVersion();
  if (rb.isKinematic) {
    Vec3 p = rb.hasMoveTarget_ ? rb.moveTarget_ : t.position();
    Quat q = rb.hasRotateTarget_ ? rb.rotateTarget_ : t.rotation();
    if (rb.hasMoveTarget_ || rb.hasRotateTarget_) {
      t.setPositionAndRotation(p, q);
      ver = t.worldVersion();
    }
    btTransform target = toBt(p, q) * b.comLocal;
    const btTransform& current = body.getWorldTransform();
    if (target.getOrigin() != current.getOrigin() ||
        target.getRotation() != current.getRotation()) {
      // A sleeping kinematic body is not moved by Bullet's step: wake it first.
      if (body.getActivationState() == ISLAND_SLEEPING) body.activate(true);
      body.setDeactivationTime(0.0f);
    }
    // Bullet derives a kinematic body's velocity from the previous pose, so a body
    // following its transform pushes what it runs into; a long jump is a teleport.
    if ((target.getOrigin() - body.getWorldTransform().getOrigin()).length() > 5.0f)
      body.setInterpolationWorldTransform(target);
    else
      body.setInterpolationWorldTransform(body.getWorldTransform());
    body.setWorldTransform(target);
  } else {
    if (ver != b.version || rb.hasMoveTarget_ || rb.hasRotateTarget_) {
      Vec3 p = rb.hasMoveTarget_ ? rb.moveTarget_ : t.position();
      Quat q = rb.hasRotateTarget_ ? rb.rotateTarget_ : t.rotation();
      if (rb.hasMoveTarget_ || rb.hasRotateTarget_) {
        t.setPositionAndRotation(p, q);
        ver = t.worldVersion();
      }
      btTransform pose = toBt(p, q) * b.comLocal;
      body.setWorldTransform(pose);
      body.setInterpolationWorldTransform(pose);
      world->updateSingleAabb(&body);
      body.activate(true);
    }
    float g = rb.useGravity ? 1.0f : 0.0f;
    body.setGravity(toBt(physics.gravity() * g));
    if (rb.drag != b.dampedDrag || rb.angularDrag != b.dampedAngularDrag || dt != b.dampedStep) {
      auto damping = [dt](float drag) {
        if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
        float perStep = 1.0f / (1.0f + drag * dt);
        return std::clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
      };
      b.dampedDrag = rb.drag;
      b.dampedAngularDrag = rb.angularDrag;
      b.dampedStep = dt;
      b.linearDamping = damping(rb.drag);
      b.angularDamping = damping(rb.angularDrag);
    }
    body.setDamping(b.linearDamping, b.angularDamping);
    uint32_t k = rb.constraints;
    body.setLinearFactor(btVector3((k & kFreezePositionX) ? 0 : 1, (k & kFreezePositionY) ? 0 : 1,
                                   (k & kFreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3((k & kFreezeRotationX) ? 0 : 1, (k & kFreezeRotationY) ? 0 : 1,
                                    (k & kFreezeRotationZ) ? 0 : 1));
    // Velocities set directly bypass Bullet's factors.
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    if (rb.collisionDetection == CollisionDetection::Continuous) {
      body.setCcdMotionThreshold(b.minHalfExtent * 0.5f);
      body.setCcdSweptSphereRadius(b.minHalfExtent * 0.8f);
    } else {
      body.setCcdMotionThreshold(0.0f);
    }
    if (rb.pendingForce_ != Vec3(0.0f) || rb.pendingTorque_ != Vec3(0.0f)) {
      body.applyCentralForce(toBt(rb.pendingForce_));
      body.applyTorque(toBt(rb.pendingTorque_));
      // A push wakes a sleeper only when it would take it past its resting speed
      // within the step, and it never restarts an awake body's countdown: a body held
      // still by a steady push (friction against it) must still be let to rest.
      if (!body.isActive()) {
        const float dv = toBt(rb.pendingForce_).length() * body.getInvMass() * dt;
        const float dw = (body.getInvInertiaTensorWorld() * toBt(rb.pendingTorque_)).length() * dt;
        if (dv > body.getLinearSleepingThreshold() || dw > body.getAngularSleepingThreshold())
          body.activate(true);
      }
    }
  }
  rb.pendingForce_ = rb.pendingTorque_ = Vec3(0.0f);
  rb.hasMoveTarget_ = rb.hasRotateTarget_ = false;
  b.version = ver;
  b.preVelocity = body.getLinearVelocity();
  b.preAngular = body.getAngularVelocity();
}

void PhysicsImpl::syncIn(float dt) {
  for (ColliderState* c : colliders) syncCollider(*c);
  std::sort(bodies.begin(), bodies.end(),
            [](const BodyState* a, const BodyState* b) { return a->depth < b->depth; });
  for (BodyState* b : bodies) syncBody(*b, dt);
  gRetiredShapes.clear();
  for (JointState* j : joints) syncJoint(*j, dt);
  for (JointState* j : joints)
    if (j->constraint) {
      float limit = std::min(j->owner->breakForce, j->owner->breakTorque);
      j->constraint->setBreakingImpulseThreshold(std::isfinite(limit) ? limit * dt : SIMD_INFINITY);
    }
}

void PhysicsImpl::syncOut() {
  for (BodyState* b : bodies) {
    Rigidbody& rb = *b->owner;
    if (!b->inWorld || rb.isKinematic) continue;
    btRigidBody& body = *b->body;
    btVector3 w = body.getAngularVelocity();
    if (w.length() > rb.maxAngularVelocity)
      body.setAngularVelocity(w.normalized() * rb.maxAngularVelocity);
    if (body.getActivationState() == ISLAND_SLEEPING) continue;
    btTransform t = body.getWorldTransform() * b->comLocalInverse;
    rb.transform().setPositionAndRotation(toVec(t.getOrigin()), toQuat(t.getRotation()));
  }
  for (BodyState* b : bodies) b->version = b->owner->transform().worldVersion();
  for (JointState* j : joints)
    if (j->constraint && j->inWorld && !j->constraint->isEnabled()) {
      Joint& joint = *j->owner;
      removeConstraint(*j);
      joint.broken_ = true;
      joint.world().destroy(&joint);
    }
}

namespace {

// Copying a Ref touches its shared life token; most steps hand on the same target.
template <class T>
void assignRef(Ref<T>& to, T* target) {
  if (to.get() != target) to = Ref<T>(target);
}
template <class T>
void assignRef(Ref<T>& to, const Ref<T>& from) {
  if (to.get() != from.get()) to = from;
}

}  // namespace

PendingEvent& PhysicsImpl::nextEventSlot() {
  if (eventCount == events.size()) events.emplace_back();
  return events[eventCount++];
}

void PhysicsImpl::collectAndDispatch() {
  const uint64_t step = ++contactStep;
  // The points of a manifold mostly belong to one pair: the last one found is tried first.
  auto found = pairs.end();
  btDispatcher* d = world->getDispatcher();
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    // Continuous collision stops a fast body before it overlaps what its sweep found:
    // the point the sweep made is its only contact. It counts when the solver had to
    // push on it (the two would have met within the step), never as a mere prediction.
    const bool predictive = world->isPredictive(m);
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    if (!infoOf(oa) || !infoOf(ob) || !pairAllowed(physics, oa, ob)) continue;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      if (predictive ? !(pt.getAppliedImpulse() > 0.0f) : pt.getDistance() > kContactOffset)
        continue;
      // A swept point holds the sweeping body's centre where it meets the surface, and
      // names no compound child: the child is the one nearest that point.
      const btVector3 onB = predictive ? pt.getPositionWorldOnB() -
                                             pt.m_normalWorldOnB * oa->getCcdSweptSphereRadius()
                                       : pt.getPositionWorldOnB();
      Collider* ca = predictive ? colliderNear(oa, onB) : colliderOf(oa, pt.m_index0);
      Collider* cb = predictive ? colliderNear(ob, onB) : colliderOf(ob, pt.m_index1);
      if (!ca || !cb || ca == cb) continue;
      if (!physics.layersCollide(ca->object().layer(), cb->object().layer())) continue;
      const uint64_t sa = ca->state_->seq, sb = cb->state_->seq;
      bool swap = sb < sa;
      PairKey key = swap ? PairKey(cb, sb, ca, sa) : PairKey(ca, sa, cb, sb);
      bool fresh = false;
      if (found == pairs.end() || found->first.seqFirst != key.seqFirst ||
          found->first.seqSecond != key.seqSecond)
        std::tie(found, fresh) = pairs.try_emplace(key);
      PairRecord& rec = found->second;
      PendingEvent& e = rec.event;
      Vec3 n = toVec(pt.m_normalWorldOnB);  // from b towards a
      if (swap) n = -n;
      Vec3 point = predictive ? toVec(onB)
                              : toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      if (rec.seenInStep != step) {
        // The pair's first point this step: what it carries is this step's.
        rec.seenInStep = step;
        rec.entered = fresh;
        if (fresh) {
          e.a = Ref<Collider>(key.first);
          e.b = Ref<Collider>(key.second);
        }
        assignRef(e.bodyA, key.first->state_->body);
        assignRef(e.bodyB, key.second->state_->body);
        e.data.trigger = key.first->isTrigger || key.second->isTrigger;
        auto pointVelocity = [&](Rigidbody* r) {
          if (!r || !r->state_ || !r->state_->inWorld) return Vec3(0.0f);
          BodyState& s = *r->state_;
          btVector3 arm = toBt(point) - s.body->getCenterOfMassPosition();
          return toVec(s.preVelocity + s.preAngular.cross(arm));
        };
        e.data.relativeVelocity =
            pointVelocity(key.first->state_->body) - pointVelocity(key.second->state_->body);
        e.data.contacts.clear();
        e.data.impulse = Vec3(0.0f);
      }
      const float separation = predictive ? 0.0f : pt.getDistance();
      e.data.contacts.push_back(ContactPoint{point, n, separation, key.first, key.second});
      e.data.impulse += n * pt.getAppliedImpulse();
    }
  }

  // Exits raised between steps come first, then the pairs that stopped touching, then
  // the touching ones, each in pair order.
  eventCount = 0;
  for (PendingEvent& e : pendingExits) nextEventSlot() = std::move(e);
  pendingExits.clear();
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.seenInStep == step) {
      ++it;
      continue;
    }
    PendingEvent& e = nextEventSlot();
    PendingEvent& last = it->second.event;
    e.phase = PendingEvent::Phase::Exit;
    e.a = std::move(last.a);
    e.b = std::move(last.b);
    e.bodyA = std::move(last.bodyA);
    e.bodyB = std::move(last.bodyB);
    e.data.trigger = last.data.trigger;
    e.data.impulse = last.data.impulse;
    e.data.relativeVelocity = last.data.relativeVelocity;
    e.data.contacts.clear();
    it = pairs.erase(it);
  }
  for (auto& [key, rec] : pairs) {
    PendingEvent& e = nextEventSlot();
    const PendingEvent& now = rec.event;
    e.phase = rec.entered ? PendingEvent::Phase::Enter : PendingEvent::Phase::Stay;
    assignRef(e.a, now.a);
    assignRef(e.b, now.b);
    assignRef(e.bodyA, now.bodyA);
    assignRef(e.bodyB, now.bodyB);
    e.data.trigger = now.data.trigger;
    e.data.impulse = now.data.impulse;
    e.data.relativeVelocity = now.data.relativeVelocity;
    // The points go with the event; the record keeps a list to fill next step.
    std::swap(e.data.contacts, rec.event.data.contacts);
  }
  // Handlers may end pairs (a disabled collider): `pairs` changes under them, the
  // events already taken do not.
  for (size_t i = 0; i < eventCount; ++i) dispatch(events[i]);
}

void PhysicsImpl::dispatch(const PendingEvent& e) {
  for (int side = 0; side < 2; ++side) {
    Collider* self = side == 0 ? e.a.get() : e.b.get();
    Collider* other = side == 0 ? e.b.get() : e.a.get();
    Rigidbody* selfBody = side == 0 ? e.bodyA.get() : e.bodyB.get();
    Rigidbody* otherBody = side == 0 ? e.bodyB.get() : e.bodyA.get();
    if (!self || (e.data.trigger && !other)) continue;
    Ref<Object> receivers[2] = {Ref<Object>(&self->object()), Ref<Object>()};
    if (selfBody && &selfBody->object() != &self->object())
      receivers[1] = Ref<Object>(&selfBody->object());

    Collision col;
    col.contacts = std::move(contactScratch);
    col.contacts.clear();
    if (!e.data.trigger) {
      col.collider = other;
      col.rigidbody = other ? otherBody : nullptr;
      col.object = other ? &other->object() : nullptr;
      col.thisCollider = self;
      float sign = side == 0 ? 1.0f : -1.0f;
      col.relativeVelocity = e.data.relativeVelocity * sign;
      col.impulse = e.data.impulse * sign;
      if (other)
        for (ContactPoint cp : e.data.contacts) {
          if (side == 1) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
          }
          col.contacts.push_back(cp);
        }
    }
    for (const Ref<Object>& r : receivers) {
      Object* obj = r.get();
      if (!obj || !obj->activeInHierarchy()) continue;
      // The components the object has now. Handlers may add more (not called here) or
      // free the whole object at once; a component on its own leaves the list only at
      // the end of the frame, so the ones counted keep their places.
      const size_t count = obj->components().size();
      for (size_t i = 0; i < count; ++i) {
        Object* live = r.get();
        if (!live) break;
        Component* c = live->components()[i].get();
        if (e.data.trigger) {
          Collider* o = side == 0 ? e.b.get() : e.a.get();
          if (!o) break;
          switch (e.phase) {
            case PendingEvent::Phase::Enter:
              c->onTriggerEnter(*o);
              break;
            case PendingEvent::Phase::Stay:
              c->onTriggerStay(*o);
              break;
            case PendingEvent::Phase::Exit:
              c->onTriggerExit(*o);
              break;
          }
        } else {
          // The other side may have been destroyed by an earlier handler.
          if (col.collider && !(side == 0 ? e.b.get() : e.a.get())) {
            col.collider = nullptr;
            col.rigidbody = nullptr;
            col.object = nullptr;
            col.contacts.clear();
          }
          switch (e.phase) {
            case PendingEvent::Phase::Enter:
              c->onCollisionEnter(col);
              break;
            case PendingEvent::Phase::Stay:
              c->onCollisionStay(col);
              break;
            case PendingEvent::Phase::Exit:
              c->onCollisionExit(col);
              break;
          }
        }
      }
    }
    contactScratch = std::move(col.contacts);
  }
}

// ---- Physics -----------------------------------------------------------------------

Physics::Physics() {
  layerMatrix_.fill(kAllLayers);
  impl_ = std::make_unique<PhysicsImpl>(*this);
  setGravity(gravity_);
}

Physics::~Physics() = default;

void Physics::sceneBuilding(World&) {
  if (!impl_->bodies.empty() || !impl_->colliders.empty() || !impl_->joints.empty()) return;
  const btContactSolverInfo solverInfo = impl_->world->getSolverInfo();
  impl_ = std::make_unique<PhysicsImpl>(*this);
  impl_->world->getSolverInfo() = solverInfo;
  setGravity(gravity_);
}

void Physics::setGravity(Vec3 g) {
  gravity_ = g;
  impl_->world->setGravity(toBt(g));
}

int Physics::solverIterations() const {
  return impl_->world->getSolverInfo().m_numIterations;
}
void Physics::setSolverIterations(int n) {
  impl_->world->getSolverInfo().m_numIterations = std::max(1, n);
}

void Physics::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (collide) {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  } else {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  }
}
bool Physics::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (layerMatrix_[a] >> b) & 1u;
}
LayerMask Physics::collisionMask(int layer) const {
  return (layer < 0 || layer > 31) ? 0u : layerMatrix_[layer];
}

void Physics::fixedStep(World&, float dt) {
  if (dt <= 0.0f) return;
  const auto started = std::chrono::steady_clock::now();
  impl_->syncIn(dt);
  // maxSubSteps 0: exactly one step of dt, so the world follows the step length.
  impl_->world->stepSimulation(dt, 0, dt);
  ++stepCount_;
  lastStep_ = dt;
  impl_->syncOut();
  impl_->collectAndDispatch();
  busySeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void Physics::addBody(Rigidbody& rb) {
  if (rb.state_) return;
  auto* b = new BodyState;
  b->owner = &rb;
  b->info.kind = ObjectInfo::Kind::Body;
  b->info.body = b;
  b->info.layer = rb.object().layer();
  b->depth = depthOf(rb.object());
  rb.state_ = b;
  impl_->bodies.push_back(b);
  ++impl_->bodyRegistrations;
  // Colliders re-home at the next sync; the body exists in the world from now so
  // queries and joints see it.
  impl_->rebuildBody(*b);
}

void Physics::removeBody(Rigidbody& rb) {
  BodyState* b = rb.state_;
  if (!b) return;
  rb.velocity_ = toVec(b->body->getLinearVelocity());
  rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
  for (JointState* j : impl_->joints)
    if (j->self == &rb || j->connected == &rb) impl_->removeConstraint(*j);
  for (ColliderState* c : impl_->colliders)
    if (c->body == &rb) {
      // Re-homed (as static, or on another body) at the next sync.
      impl_->removeColliderObject(*c);
      c->body = nullptr;
      c->signature = 0;
    }
  impl_->removeBodyFromWorld(*b);
  eraseValue(impl_->bodies, b);
  ++impl_->bodyRegistrations;
  rb.state_ = nullptr;
  delete b;
}

void Physics::addCollider(Collider& c) {
  if (c.state_) return;
  auto* s = new ColliderState;
  s->owner = &c;
  s->seq = impl_->nextColliderSeq++;
  c.state_ = s;
  impl_->colliders.push_back(s);
  impl_->syncCollider(*s);
}

void Physics::removeCollider(Collider& c) {
  ColliderState* s = c.state_;
  if (!s) return;
  impl_->endPairsOf(&c);
  if (s->body && s->body->state_ && !s->object) {
    BodyState& b = *s->body->state_;
    std::replace(b.colliders.begin(), b.colliders.end(), &c, static_cast<Collider*>(nullptr));
    b.dirty = true;
  }
  impl_->removeColliderObject(*s);
  if (s->shape) {
    s->shape->setUserPointer(nullptr);
    gRetiredShapes.push_back(std::move(s->shape));
  }
  eraseValue(impl_->colliders, s);
  c.state_ = nullptr;
  delete s;
}

void Physics::addJoint(Joint& j) {
  if (j.state_) return;
  auto* s = new JointState;
  s->owner = &j;
  s->configurable = detail::componentAs<ConfigurableJoint>(&j);
  s->hinge = detail::componentAs<HingeJoint>(&j);
  j.state_ = s;
  impl_->joints.push_back(s);
}

void Physics::removeJoint(Joint& j) {
  JointState* s = j.state_;
  if (!s) return;
  impl_->removeConstraint(*s);
  eraseValue(impl_->joints, s);
  j.state_ = nullptr;
  delete s;
}

void Physics::componentDestroyed(World&, Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) removeCollider(*col);
  if (auto* rb = dynamic_cast<Rigidbody*>(&c)) removeBody(*rb);
  if (auto* j = dynamic_cast<Joint*>(&c)) removeJoint(*j);
}

}  // namespace eng
