// Ray casts, sweeps and overlaps.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/physics/internal.h"

namespace eng {

using namespace detail;

namespace {

// Answers the world-space queries of Physics by running Bullet's ray, sweep and contact tests
// through callbacks that gather hits. Each hit passes through one Filter, which maps the Bullet
// object and child index to a Collider and applies the layer mask and trigger rule. Rays and
// sweeps then keep the nearest hit per collider and sort by distance, while overlaps return a
// plain list of distinct colliders. The callbacks hold the Filter by reference, so it must outlive
// the test.
struct Filter {
  const PhysicsImpl& impl;
  LayerMask mask;
  QueryTriggers triggers;
  Collider* accept(const btCollisionObject* obj, int childIndex) const {
    Collider* c = impl.colliderOf(obj, childIndex);
    if (!c) return nullptr;
    if (!((mask >> c->object().layer()) & 1u)) return nullptr;
    if (c->isTrigger && triggers == QueryTriggers::Ignore) return nullptr;
    return c;
  }
};

// Bullet puts the child number of a compound shape in m_triangleIndex. A hit without shape info
// counts as child 0.
int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) {
  return info ? info->m_triangleIndex : 0;
}

// Gathers hits along the whole ray. Bullet gives each one as a fraction of the segment, so on a 20
// m ray a fraction of 0.25 becomes a distance of 5 m.
struct AllRays : btCollisionWorld::RayResultCallback {
  const Filter& filter;
  btVector3 from, to;
  float length;
  std::vector<RaycastHit> hits;
  AllRays(const Filter& f, btVector3 a, btVector3 b)
      : filter(f), from(a), to(b), length((b - a).length()) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = filter.accept(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
    if (!c) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    h.point = toVec(from.lerp(to, r.m_hitFraction));
    h.normal = toVec(n.normalized());
    h.distance = r.m_hitFraction * length;
    hits.push_back(h);
    // m_closestHitFraction is never lowered here, so Bullet does not cut the ray short at the
    // nearest hit and farther colliders are still reported.
    return m_closestHitFraction;  // keep collecting
  }
};

struct AllSweeps : btCollisionWorld::ConvexResultCallback {
  const Filter& filter;
  float length;
  std::vector<RaycastHit> hits;
  AllSweeps(const Filter& f, float len) : filter(f), length(len) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    Collider* c = filter.accept(r.m_hitCollisionObject, childIndexOf(r.m_localShapeInfo));
    if (!c) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    // Taken as it is, with no transform, unlike the normal, which is rotated into world space when
    // Bullet reports it in local space.
    h.point = toVec(r.m_hitPointLocal);
    h.normal = toVec(n.normalized());
    h.distance = r.m_hitFraction * length;
    hits.push_back(h);
    return m_closestHitFraction;
  }
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
  const Filter& filter;
  const btCollisionObject* probe;
  std::vector<Collider*> found;
  Overlaps(const Filter& f, const btCollisionObject* p) : filter(f), probe(p) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports pairs that are close but apart, with a positive distance. A gap of
    // 0.00005 m still counts as touching, one of 0.01 m does not.
    if (cp.getDistance() > 1e-4f) return 0;
    // The probe can arrive on either side of the pair, so the other side and its matching child
    // index are picked together.
    bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObjectWrapper* other = probeFirst ? w1 : w0;
    int index = probeFirst ? index1 : index0;
    if (other->getCollisionObject() == probe) return 0;
    // A negative index means the shape has no child, which counts as child 0. One collider can
    // give several contact points, hence the search before adding.
    if (Collider* c = filter.accept(other->getCollisionObject(), index < 0 ? 0 : index))
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
};

// Brings a distance into 0 to kMaxQueryDistance: -5 gives 0, 25000 gives 10000, and a value that
// is not finite also gives 10000.
float clampDistance(float d) {
  return std::isfinite(d) ? std::clamp(d, 0.0f, kMaxQueryDistance) : kMaxQueryDistance;
}

// The probe lives on the stack and is never added to the world; contactTest only compares it with
// what is there.
std::vector<Collider*> overlapShape(const PhysicsImpl& impl, btCollisionShape& shape,
                                    const btTransform& pose, const Filter& filter) {
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  Overlaps cb(filter, &probe);
  impl.world->contactTest(&probe, cb);
  return cb.found;
}

// Expects dir to be of unit length or zero, since len is used both to place the end point and to
// turn hit fractions into metres. With a zero dir or distance only the overlaps at the start are
// returned.
std::vector<RaycastHit> sweepAll(const PhysicsImpl& impl, btConvexShape& shape, Vec3 origin,
                                 Quat rot, Vec3 dir, float maxDistance, const Filter& filter) {
  btTransform from = toBt(origin, rot);
  std::unordered_map<Collider*, RaycastHit> best;
  // Bullet's sweep misses what the shape already overlaps, so those come from an
  // overlap test at the start and count as distance 0.
  for (Collider* c : overlapShape(impl, shape, from, filter)) {
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    h.point = origin;
    h.normal = -dir;
    best[c] = h;
  }
  float len = clampDistance(maxDistance);
  if (len > 0.0f && glm::length(dir) > 0.0f) {
    btTransform to = toBt(origin + dir * len, rot);
    AllSweeps cb(filter, len);
    impl.world->convexSweepTest(&shape, from, to, cb, 0.0f);
    for (const RaycastHit& h : cb.hits) {
      auto it = best.find(h.collider);
      // The comparison is strict, so a start overlap at distance 0 is never replaced by a sweep
      // hit on the same collider.
      if (it == best.end() || h.distance < it->second.distance) best[h.collider] = h;
    }
  }
  std::vector<RaycastHit> out;
  out.reserve(best.size());
  for (auto& [c, h] : best) out.push_back(h);
  // Colliders at equal distance keep the order of the hash map, which is unspecified.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return out;
}

// Vectors of length 1e-9 or less become exactly zero, which callers test for instead of dividing
// by almost nothing. (0, 3, 4) gives (0, 0.6, 0.8).
Vec3 normalised(Vec3 d) {
  float l = glm::length(d);
  return l > 1e-9f ? d / l : Vec3(0.0f);
}

}  // namespace

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            LayerMask mask, QueryTriggers triggers) const {
  Vec3 dir = normalised(direction);
  float len = clampDistance(maxDistance);
  if (dir == Vec3(0.0f) || len <= 0.0f) return {};
  Filter filter{*impl_, mask, triggers};
  AllRays cb(filter, toBt(origin), toBt(origin + dir * len));
  impl_->world->rayTest(cb.from, cb.to, cb);
  // A collider can be hit more than once by the same ray, so only its nearest hit is kept.
  std::unordered_map<Collider*, RaycastHit> best;
  for (const RaycastHit& h : cb.hits) {
    auto it = best.find(h.collider);
    if (it == best.end() || h.distance < it->second.distance) best[h.collider] = h;
  }
  std::vector<RaycastHit> out;
  for (auto& [c, h] : best) out.push_back(h);
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return out;
}

// Runs the full raycastAll and takes the first entry, so it costs as much as collecting every hit.
// On false, hit is left unchanged.
bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                      RaycastHit& hit, QueryTriggers triggers) const {
  auto all = raycastAll(origin, direction, maxDistance, mask, triggers);
  if (all.empty()) return false;
  hit = all.front();
  return true;
}

std::vector<RaycastHit> Physics::sphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                               float maxDistance, LayerMask mask,
                                               QueryTriggers triggers) const {
  // A zero or negative radius becomes 0.0001 m, so the shape always has some size.
  btSphereShape shape(std::max(radius, 1e-4f));
  Filter filter{*impl_, mask, triggers};
  return sweepAll(*impl_, shape, origin, quatIdentity(), normalised(direction), maxDistance,
                  filter);
}

std::vector<RaycastHit> Physics::boxCastAll(Vec3 centre, Vec3 halfExtents, Vec3 direction,
                                            Quat orientation, float maxDistance, LayerMask mask,
                                            QueryTriggers triggers) const {
  btBoxShape shape(toBt(glm::max(glm::abs(halfExtents), Vec3(1e-4f))));
  // The collision margin is a fifth of the smallest half extent, held between 0.0001 and 0.04 m,
  // so that it does not swallow a thin box. Half extents (0.5, 0.1, 1) give 0.02; a smallest
  // extent of 1 gives 0.04.
  shape.setMargin(std::min(0.04f, std::max(1e-4f, glm::compMin(glm::abs(halfExtents)) * 0.2f)));
  Filter filter{*impl_, mask, triggers};
  return sweepAll(*impl_, shape, centre, orientation, normalised(direction), maxDistance, filter);
}

std::vector<Collider*> Physics::overlapSphere(Vec3 centre, float radius, LayerMask mask,
                                              QueryTriggers triggers) const {
  btSphereShape shape(std::max(radius, 1e-4f));
  Filter filter{*impl_, mask, triggers};
  return overlapShape(*impl_, shape, toBt(centre, quatIdentity()), filter);
}

}  // namespace eng
