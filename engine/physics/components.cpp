// Component side of the physics module: fields, reflection, shapes, and the body
// operations that act on the Bullet body directly.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "engine/physics/internal.h"
#include "engine/platform/log.h"

namespace eng {

using detail::toBt;
using detail::toVec;

namespace {

// Logs and returns null when the world has no Physics, so the onEnable() methods skip
// registration. The onDisable() methods look Physics up directly and stay silent.
Physics* physicsOf(Component& c) {
  Physics* p = c.world().get<Physics>();
  if (p == nullptr)
    logWarning("{} on '{}' enabled without a Physics system", c.typeName(), c.object().name());
  return p;
}

}  // namespace

// ---- Collider --------------------------------------------------------------------

Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger(other.isTrigger),
      material(other.material),
      center(other.center) {}

Collider::~Collider() = default;

void Collider::reflect(FieldVisitor& v) {
  field(v, "isTrigger", isTrigger);
  field(v, "material", material);
  field(v, "center", center);
}

void Collider::onEnable() {
  if (Physics* p = physicsOf(*this)) p->addCollider(*this);
}
void Collider::onDisable() {
  if (Physics* p = world().get<Physics>()) p->removeCollider(*this);
}

// Walks up from the collider's own object on each call, with nothing cached, so reparenting shows
// at once.
Rigidbody* Collider::attachedRigidbody() const {
  for (const Object* o = &object(); o; o = o->parent())
    if (auto* rb = o->getComponent<Rigidbody>()) return rb;
  return nullptr;
}

void Collider::bounds(Vec3& min, Vec3& max) const {
  min = max = Vec3(0.0f);
  if (!state_ || !state_->shape) return;
  btVector3 lo, hi;
  // The pose is read from the transform now, while the shape is the one last built: a moved object
  // shows here at once, a changed size only after a rebuild.
  btTransform pose = detail::colliderWorldPose(*this);
  state_->shape->getAabb(pose, lo, hi);
  min = toVec(lo);
  max = toVec(hi);
}

void BoxCollider::reflect(FieldVisitor& v) {
  Collider::reflect(v);
  field(v, "size", size);
}
void SphereCollider::reflect(FieldVisitor& v) {
  Collider::reflect(v);
  field(v, "radius", radius);
}
void CapsuleCollider::reflect(FieldVisitor& v) {
  Collider::reflect(v);
  field(v, "radius", radius);
  field(v, "height", height);
  field(v, "direction", direction);
}
void MeshCollider::reflect(FieldVisitor& v) {
  Collider::reflect(v);
  field(v, "points", points);
}

namespace detail {

// Folds the fields that decide shape and surface into one number, so a change can be found by
// comparing it with an earlier result. The transform's scale is not part of it. A new field that
// affects the shape has to be mixed in here too.
size_t colliderSignature(const Collider& c) {
  size_t h = 0;
  mixSignature(h, static_cast<int>(c.shapeKind()));
  mixSignature(h, c.isTrigger);
  mixSignature(h, c.center);
  // The pointer catches a swap to another material; the values below catch an edit made in place
  // to a shared one.
  mixSignature(h, static_cast<const void*>(c.material.get()));
  if (c.material) {
    mixSignature(h, c.material->friction);
    mixSignature(h, c.material->bounciness);
  }
  switch (c.shapeKind()) {
    case ShapeKind::Box:
      mixSignature(h, static_cast<const BoxCollider&>(c).size);
      break;
    case ShapeKind::Sphere:
      mixSignature(h, static_cast<const SphereCollider&>(c).radius);
      break;
    case ShapeKind::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(c);
      mixSignature(h, cc.radius);
      mixSignature(h, cc.height);
      mixSignature(h, cc.direction);
      break;
    }
    case ShapeKind::ConvexHull:
      for (Vec3 p : static_cast<const MeshCollider&>(c).points) mixSignature(h, p);
      break;
  }
  return h;
}

btTransform colliderWorldPose(const Collider& c) {
  const Transform& t = c.transform();
  // The centre goes through the full transform and so is scaled, but the pose itself carries no
  // scale; buildShape() puts that into the shape's dimensions.
  return toBt(t.transformPoint(c.center), t.rotation());
}

// Allocates a Bullet shape that the caller owns, with the scale already applied, and fills volume
// and minHalfExtent. Negative scale counts by its size, and kMin keeps box half extents and radii
// at 0.0005 or more, so a flat or zero-sized collider still has some thickness.
btCollisionShape* buildShape(const Collider& c, Vec3 scale, float& volume, float& minHalfExtent) {
  scale = glm::abs(scale);
  const float kMin = 0.0005f;
  switch (c.shapeKind()) {
    case ShapeKind::Box: {
      Vec3 half =
          glm::max(glm::abs(static_cast<const BoxCollider&>(c).size) * scale * 0.5f, Vec3(kMin));
      volume = 8.0f * half.x * half.y * half.z;
      minHalfExtent = std::min({half.x, half.y, half.z});
      auto* s = new btBoxShape(toBt(half));
      // Small boxes keep a margin well inside their extents.
      s->setMargin(std::min(0.04f, minHalfExtent * 0.2f));
      return s;
    }
    case ShapeKind::Sphere: {
      // A sphere cannot stretch, so one factor has to serve all axes: radius 0.5 at scale (1, 2,
      // 3) becomes 1.5.
      float r = std::max(
          static_cast<const SphereCollider&>(c).radius * std::max({scale.x, scale.y, scale.z}),
          kMin);
      volume = 4.18879f * r * r * r;
      minHalfExtent = r;
      return new btSphereShape(r);
    }
    case ShapeKind::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(c);
      int axis = std::clamp(cc.direction, 0, 2);
      float along = scale[axis];
      float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      float r = std::max(cc.radius * across, kMin);
      // Bullet's capsule height is the distance between the cap centres, so both caps are taken
      // off. Radius 0.5, height 2, direction 1 and scale (1, 2, 3) give r 1.5, h 4 and cyl 1. A
      // height shorter than the caps gives cyl 0, in effect a sphere.
      float h = std::max(cc.height * along, 2.0f * r);
      float cyl = h - 2.0f * r;
      volume = 3.14159f * r * r * cyl + 4.18879f * r * r * r;
      minHalfExtent = r;
      if (axis == 0) return new btCapsuleShapeX(r, cyl);
      if (axis == 2) return new btCapsuleShapeZ(r, cyl);
      return new btCapsuleShape(r, cyl);
    }
    case ShapeKind::ConvexHull: {
      auto& mc = static_cast<const MeshCollider&>(c);
      auto* s = new btConvexHullShape();
      // The false puts off the bounds update, which recalcLocalAabb() then does once for all
      // points instead of once per point.
      for (Vec3 p : mc.points) s->addPoint(toBt(p * scale), false);
      if (mc.points.empty()) s->addPoint(btVector3(0, 0, 0), false);
      s->recalcLocalAabb();
      s->optimizeConvexHull();
      btVector3 lo, hi;
      s->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 ext = (hi - lo) * 0.5f;
      // The bounding box's volume serves as the estimate, so it can exceed the hull's own. The
      // floors keep both results above zero for flat or single-point sets.
      volume = std::max(8.0f * ext.x() * ext.y() * ext.z(), 1e-9f);
      minHalfExtent = std::max(std::min({ext.x(), ext.y(), ext.z()}), kMin);
      // A minHalfExtent of 0.05 gives a margin of 0.01; from 0.2 up it stays at 0.04.
      s->setMargin(std::min(0.04f, minHalfExtent * 0.2f));
      return s;
    }
  }
  return nullptr;
}

}  // namespace detail

// ---- Rigidbody -------------------------------------------------------------------

Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      useGravity(other.useGravity),
      isKinematic(other.isKinematic),
      collisionDetection(other.collisionDetection),
      constraints(other.constraints),
      maxAngularVelocity(other.maxAngularVelocity),
      velocity_(other.velocity()),
      angularVelocity_(other.angularVelocity()) {}

Rigidbody::~Rigidbody() = default;

void Rigidbody::reflect(FieldVisitor& v) {
  field(v, "mass", mass);
  field(v, "drag", drag);
  field(v, "angularDrag", angularDrag);
  field(v, "useGravity", useGravity);
  field(v, "isKinematic", isKinematic);
  field(v, "collisionDetection", collisionDetection);
  // Passed to the visitor as an int copy and stored back afterwards, so a visitor that changes the
  // value reaches the field and one that only reads leaves it as it was.
  int c = static_cast<int>(constraints);
  field(v, "constraints", c);
  constraints = static_cast<uint32_t>(c);
  field(v, "maxAngularVelocity", maxAngularVelocity);
}

void Rigidbody::onEnable() {
  if (Physics* p = physicsOf(*this)) p->addBody(*this);
  // What a step moves is drawn between steps; a kinematic body moved in a step too.
  world().drawBetweenSteps(object(), true);
}
void Rigidbody::onDisable() {
  if (Physics* p = world().get<Physics>()) p->removeBody(*this);
  world().drawBetweenSteps(object(), false);
}

Vec3 Rigidbody::velocity() const {
  if (state_ && state_->inWorld) return toVec(state_->body->getLinearVelocity());
  return velocity_;
}
void Rigidbody::setVelocity(Vec3 v) {
  velocity_ = v;
  // A kinematic body keeps the value in velocity_ alone. For others activate() is needed, since
  // Bullet does not wake a sleeping body when its velocity is set.
  if (state_ && state_->inWorld && !isKinematic) {
    state_->body->setLinearVelocity(toBt(v));
    state_->body->activate(true);
  }
}
Vec3 Rigidbody::angularVelocity() const {
  if (state_ && state_->inWorld) return toVec(state_->body->getAngularVelocity());
  return angularVelocity_;
}
void Rigidbody::setAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  if (state_ && state_->inWorld && !isKinematic) {
    state_->body->setAngularVelocity(toBt(w));
    state_->body->activate(true);
  }
}

// Force and Acceleration add to pendingForce_, whereas Impulse and VelocityChange alter the
// velocity at once. An impulse of 10 on mass 2 adds 5 to the velocity; an acceleration is
// multiplied by the mass so that mass cancels out.
void Rigidbody::addForce(Vec3 force, ForceMode mode) {
  if (isKinematic) return;
  float m = std::max(mass, 1e-6f);
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += force;
      break;
    case ForceMode::Acceleration:
      pendingForce_ += force * m;
      break;
    case ForceMode::Impulse:
      setVelocity(velocity() + force / m);
      break;
    case ForceMode::VelocityChange:
      setVelocity(velocity() + force);
      break;
  }
}

void Rigidbody::addRelativeForce(Vec3 force, ForceMode mode) {
  addForce(rotation() * force, mode);
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += torque;
      break;
    case ForceMode::Impulse:
      if (state_ && state_->inWorld) {
        state_->body->applyTorqueImpulse(toBt(torque));
        state_->body->activate(true);
      } else {
        // With no Bullet body in the world there is no inertia to use, so the mass takes its
        // place.
        angularVelocity_ += torque / std::max(mass, 1e-6f);
      }
      break;
    case ForceMode::VelocityChange:
      setAngularVelocity(angularVelocity() + torque);
      break;
    case ForceMode::Acceleration:
      // Inertia-scaled so the angular acceleration is exactly `torque`.
      if (state_ && state_->inWorld) {
        // The inertia is diagonal only in the body's own frame, so the torque is turned into that
        // frame, divided by the inverse inertia per axis and turned back. An inverse of 0.25 makes
        // 2 into 8. An inverse of 0 marks an axis that cannot turn and gets no torque.
        btVector3 inv = state_->body->getInvInertiaDiagLocal();
        btMatrix3x3 basis = state_->body->getWorldTransform().getBasis();
        btVector3 local = basis.transpose() * toBt(torque);
        for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0.0f;
        pendingTorque_ += toVec(basis * local);
      }
      break;
  }
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  if (isKinematic) return;
  Vec3 arm = worldPoint - worldCenterOfMass();
  addForce(force, mode);
  // A force off the centre of mass also turns the body: (0, 10, 0) acting 2 units along x gives
  // (0, 0, 20). The mass factors below turn an acceleration into a torque and a velocity change
  // into an impulse.
  Vec3 torque = glm::cross(arm, force);
  if (mode == ForceMode::Impulse && state_ && state_->inWorld) {
    state_->body->applyTorqueImpulse(toBt(torque));
  } else if (mode == ForceMode::Force) {
    pendingTorque_ += torque;
  } else if (mode == ForceMode::Acceleration) {
    pendingTorque_ += torque * mass;
  } else if (mode == ForceMode::VelocityChange && state_ && state_->inWorld) {
    state_->body->applyTorqueImpulse(toBt(torque * mass));
  }
}

void Rigidbody::addExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  Vec3 com = worldCenterOfMass();
  // Strength falls linearly with distance from the true centre: radius 10 and distance 2.5 leave
  // 0.75 of the force. A radius of 0 or less means no limit and no fade.
  float dist = glm::length(com - centre);
  float fade = 1.0f;
  if (radius > 0.0f) {
    if (dist >= radius) return;
    fade = 1.0f - dist / radius;
  }
  // Only the direction uses this lowered point, so a positive upwardsModifier tilts the push
  // upwards without changing its strength.
  Vec3 from = centre - Vec3(0.0f, upwardsModifier, 0.0f);
  Vec3 dir = com - from;
  float len = glm::length(dir);
  // A body sitting on that point has no direction to normalise, so it is pushed straight up.
  dir = len > 1e-6f ? dir / len : Vec3(0.0f, 1.0f, 0.0f);
  addForce(dir * (force * fade), mode);
}

void Rigidbody::movePosition(Vec3 worldPosition) {
  hasMoveTarget_ = true;
  moveTarget_ = worldPosition;
}
void Rigidbody::moveRotation(Quat worldRotation) {
  hasRotateTarget_ = true;
  rotateTarget_ = glm::normalize(worldRotation);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (state_ && state_->inWorld) return toVec(state_->body->getCenterOfMassPosition());
  return transform().position();
}
Vec3 Rigidbody::position() const {
  if (state_ && state_->inWorld) {
    // Bullet places a body by its centre of mass, so comLocalInverse leads back to the object's
    // origin. This is the simulated pose, which may differ from the transform's.
    btTransform t = state_->body->getWorldTransform() * state_->comLocalInverse;
    return toVec(t.getOrigin());
  }
  return transform().position();
}
Quat Rigidbody::rotation() const {
  if (state_ && state_->inWorld) {
    btTransform t = state_->body->getWorldTransform() * state_->comLocalInverse;
    return detail::toQuat(t.getRotation());
  }
  return transform().rotation();
}

bool Rigidbody::isSleeping() const {
  if (state_ && state_->inWorld) return state_->body->getActivationState() == ISLAND_SLEEPING;
  return wantSleep_;
}
void Rigidbody::sleep() {
  // Remembered as well as applied, so isSleeping() has an answer while the body is outside the
  // world.
  wantSleep_ = true;
  if (state_ && state_->inWorld) {
    state_->body->setLinearVelocity(btVector3(0, 0, 0));
    state_->body->setAngularVelocity(btVector3(0, 0, 0));
    state_->body->setActivationState(ISLAND_SLEEPING);
  }
}
void Rigidbody::wakeUp() {
  wantSleep_ = false;
  if (state_ && state_->inWorld) state_->body->activate(true);
}

// ---- Joints ----------------------------------------------------------------------

Joint::Joint(const Joint& other)
    : Component(other),
      connectedBody(other.connectedBody),
      anchor(other.anchor),
      connectedAnchor(other.connectedAnchor),
      autoConfigureConnectedAnchor(other.autoConfigureConnectedAnchor),
      axis(other.axis),
      breakForce(other.breakForce),
      breakTorque(other.breakTorque),
      enableCollision(other.enableCollision) {}

Joint::~Joint() = default;

bool Joint::built() const {
  return state_ && state_->inWorld;
}

void Joint::reflect(FieldVisitor& v) {
  field(v, "connectedBody", connectedBody);
  field(v, "anchor", anchor);
  field(v, "connectedAnchor", connectedAnchor);
  field(v, "autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
  field(v, "axis", axis);
  field(v, "breakForce", breakForce);
  field(v, "breakTorque", breakTorque);
  field(v, "enableCollision", enableCollision);
}

void Joint::onEnable() {
  if (Physics* p = physicsOf(*this)) p->addJoint(*this);
}
void Joint::onDisable() {
  if (Physics* p = world().get<Physics>()) p->removeJoint(*this);
}

namespace {
void reflectDrive(FieldVisitor& v, const std::string& prefix, JointDrive& d) {
  // Field names must outlive the call; keep them in statics per prefix.
  static std::map<std::string, std::array<std::string, 2>> names;
  // Entries of a std::map stay where they are when others are added, so c_str() pointers given out
  // earlier remain valid. The strings are built on the first use of a prefix; "spring" gives
  // "springSpring" and "springDamper".
  auto& n = names[prefix];
  if (n[0].empty()) n = {prefix + "Spring", prefix + "Damper"};
  field(v, n[0].c_str(), d.spring);
  field(v, n[1].c_str(), d.damper);
}
}  // namespace

void ConfigurableJoint::reflect(FieldVisitor& v) {
  Joint::reflect(v);
  field(v, "secondaryAxis", secondaryAxis);
  field(v, "xMotion", xMotion);
  field(v, "yMotion", yMotion);
  field(v, "zMotion", zMotion);
  field(v, "angularXMotion", angularXMotion);
  field(v, "angularYMotion", angularYMotion);
  field(v, "angularZMotion", angularZMotion);
  field(v, "linearLimit", linearLimit);
  field(v, "lowAngularXLimit", lowAngularXLimit);
  field(v, "highAngularXLimit", highAngularXLimit);
  field(v, "angularYLimit", angularYLimit);
  field(v, "angularZLimit", angularZLimit);
  reflectDrive(v, "angularDrive", angularDrive);
  field(v, "targetRotation", targetRotation);
}

void HingeJoint::reflect(FieldVisitor& v) {
  Joint::reflect(v);
  field(v, "useLimits", useLimits);
  field(v, "minAngle", minAngle);
  field(v, "maxAngle", maxAngle);
  field(v, "useMotor", useMotor);
  field(v, "motorTargetVelocity", motorTargetVelocity);
  field(v, "motorForce", motorForce);
  field(v, "useSpring", useSpring);
  reflectDrive(v, "spring", spring);
  field(v, "springTargetAngle", springTargetAngle);
}

float HingeJoint::angle() const {
  if (!state_ || !state_->constraint || !state_->inWorld) return 0.0f;
  // Bullet caches the angles, so they are refreshed from the bodies' current poses before reading.
  // The sign is flipped and radians become degrees: 0.5 gives about -28.6.
  state_->constraint->calculateTransforms();
  return -glm::degrees(state_->constraint->getAngle(0));
}

}  // namespace eng
