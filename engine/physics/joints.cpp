// Joints as Bullet 6-DOF spring constraints: the configurable joint maps each axis
// directly, the hinge is the same constraint with one free angular axis.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal.h"

namespace eng::detail {

namespace {

// Fields whose change needs a new constraint (drives and targets are set every step).
size_t jointSignature(const JointState& s) {
  const Joint& j = *s.owner;
  size_t h = 0;
  mixSignature(h, static_cast<const void*>(j.connectedBody.get()));
  mixSignature(h, j.anchor);
  mixSignature(h, j.connectedAnchor);
  mixSignature(h, j.autoConfigureConnectedAnchor);
  mixSignature(h, j.axis);
  mixSignature(h, j.enableCollision);
  if (const ConfigurableJoint* c = s.configurable) {
    mixSignature(h, c->secondaryAxis);
    for (JointMotion m : {c->xMotion, c->yMotion, c->zMotion, c->angularXMotion, c->angularYMotion,
                          c->angularZMotion})
      mixSignature(h, static_cast<int>(m));
    mixSignature(h, c->linearLimit);
    mixSignature(h, c->lowAngularXLimit);
    mixSignature(h, c->highAngularXLimit);
    mixSignature(h, c->angularYLimit);
    mixSignature(h, c->angularZLimit);
  } else if (const HingeJoint* hj = s.hinge) {
    mixSignature(h, hj->useLimits);
    mixSignature(h, hj->minAngle);
    mixSignature(h, hj->maxAngle);
  }
  return h;
}

// Columns x = axis, y = secondary made perpendicular, z = x cross y.
btMatrix3x3 jointBasis(Vec3 axis, Vec3 secondary) {
  Vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
  Vec3 y = secondary - x * glm::dot(secondary, x);
  if (glm::length(y) < 1e-6f)
    y = std::abs(x.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1), y -= x * glm::dot(y, x);
  y = glm::normalize(y);
  Vec3 z = glm::cross(x, y);
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

void setAxis(btGeneric6DofSpring2Constraint& c, int index, JointMotion m, float lo, float hi) {
  switch (m) {
    case JointMotion::Locked:
      c.setLimit(index, 0.0f, 0.0f);
      break;
    case JointMotion::Limited:
      c.setLimit(index, lo, hi);
      break;
    case JointMotion::Free:
      c.setLimit(index, 1.0f, -1.0f);
      break;
  }
}

}  // namespace

// Flattened: the drive's small matrix products are Bullet inlines the compiler would
// otherwise leave as calls, and they run for every joint in every step.
[[gnu::flatten]] void PhysicsImpl::syncJoint(JointState& j, float dt_) {
  Joint& joint = *j.owner;
  if (joint.broken_) return;
  Rigidbody* self = joint.object().getComponent<Rigidbody>();
  Rigidbody* connected = joint.connectedBody.get();
  // A connected body that exists but is out of the world (disabled, inactive) leaves
  // the joint unbuilt until it is back.
  bool ready = self && self->state_ && self->state_->inWorld &&
               (!connected || (connected->state_ && connected->state_->inWorld));
  if (!ready || connected == self) {
    removeConstraint(j);
    return;
  }
  size_t sig = jointSignature(j);
  bool rebuild = !j.constraint || sig != j.signature || j.self != self ||
                 j.connected != connected || j.selfBuild != self->state_->buildCount ||
                 (connected && j.connectedBuild != connected->state_->buildCount);
  ConfigurableJoint* cj = j.configurable;
  HingeJoint* hj = j.hinge;
  if (rebuild) {
    removeConstraint(j);
    j.signature = sig;
    j.self = self;
    j.connected = connected;
    j.selfBuild = self->state_->buildCount;
    j.connectedBuild = connected ? connected->state_->buildCount : -1;

    const Transform& st = self->transform();
    Vec3 anchorWorld = st.transformPoint(joint.anchor);
    btMatrix3x3 basisLocal = jointBasis(joint.axis, cj ? cj->secondaryAxis : Vec3(0, 1, 0));
    btTransform selfRT = toBt(st.position(), st.rotation());
    btTransform frameSelfT(basisLocal, selfRT.inverse() * toBt(anchorWorld));
    btTransform frameWorld = selfRT * frameSelfT;
    j.frameSelf = frameSelfT;

    Vec3 connectedAnchorWorld;
    if (joint.autoConfigureConnectedAnchor) {
      connectedAnchorWorld = anchorWorld;
      joint.connectedAnchor =
          connected ? connected->transform().inverseTransformPoint(anchorWorld) : anchorWorld;
      j.signature = jointSignature(j);
    } else {
      connectedAnchorWorld = connected
                                 ? connected->transform().transformPoint(joint.connectedAnchor)
                                 : joint.connectedAnchor;
    }
    btTransform otherWorldFrame(frameWorld.getBasis(), toBt(connectedAnchorWorld));

    btTransform frameB = self->state_->comLocal.inverse() * frameSelfT;
    btRigidBody* bodyA = &fixedBody;
    btTransform frameA = otherWorldFrame;
    if (connected) {
      bodyA = connected->state_->body.get();
      frameA = bodyA->getWorldTransform().inverse() * otherWorldFrame;
      joint.restRelative_ = glm::inverse(connected->transform().rotation()) * st.rotation();
    } else {
      joint.restRelative_ = st.rotation();
    }
    j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*bodyA, *self->state_->body,
                                                                    frameA, frameB, RO_XYZ);
    auto& c = *j.constraint;
    if (cj) {
      float lin = std::max(cj->linearLimit, 0.0f);
      setAxis(c, 0, cj->xMotion, -lin, lin);
      setAxis(c, 1, cj->yMotion, -lin, lin);
      setAxis(c, 2, cj->zMotion, -lin, lin);
      float lowX = glm::radians(std::min(cj->lowAngularXLimit, cj->highAngularXLimit));
      float highX = glm::radians(std::max(cj->lowAngularXLimit, cj->highAngularXLimit));
      float y = glm::radians(std::clamp(std::abs(cj->angularYLimit), 0.0f, 85.0f));
      float z = glm::radians(std::clamp(std::abs(cj->angularZLimit), 0.0f, 179.0f));
      // Bullet measures angles the other way round about each axis.
      setAxis(c, 3, cj->angularXMotion, -highX, -lowX);
      setAxis(c, 4, cj->angularYMotion, -y, y);
      setAxis(c, 5, cj->angularZMotion, -z, z);
    } else {
      for (int i = 0; i < 3; ++i) c.setLimit(i, 0.0f, 0.0f);
      c.setLimit(4, 0.0f, 0.0f);
      c.setLimit(5, 0.0f, 0.0f);
      if (hj && hj->useLimits)
        c.setLimit(3, -glm::radians(std::max(hj->minAngle, hj->maxAngle)),
                   -glm::radians(std::min(hj->minAngle, hj->maxAngle)));
      else
        c.setLimit(3, 1.0f, -1.0f);
    }
    // Stiffer than Bullet's defaults: ragdoll joints must not visibly stretch.
    for (int i = 0; i < 6; ++i) {
      c.setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, i);
      c.setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, i);
    }
    world->addConstraint(j.constraint.get(), !joint.enableCollision);
    j.inWorld = true;
  }

  auto& c = *j.constraint;
  if (cj && (cj->angularDrive.spring > 0.0f || cj->angularDrive.damper > 0.0f)) {
    btRigidBody& b = *self->state_->body;
    btRigidBody* a = connected ? connected->state_->body.get() : nullptr;
    const bool asleep = !b.isActive() && (!a || !a->isActive());
    const Quat target = glm::normalize(cj->targetRotation);
    if (asleep && j.driveApplied && target == j.driveTarget &&
        cj->angularDrive.spring == j.driveSpring && cj->angularDrive.damper == j.driveDamper)
      return;  // at rest and asked for nothing new: the bodies stay asleep
    j.driveApplied = true;
    j.driveTarget = target;
    j.driveSpring = cj->angularDrive.spring;
    j.driveDamper = cj->angularDrive.damper;
    // An implicit spring-damper on the relative rotation, applied as equal and
    // opposite angular impulses before the step: stable at any stiffness, and free of
    // the Euler-angle decomposition the constraint uses for its limits.
    // Only the rotations are needed: the bases alone, as the full poses would give them.
    auto bodyRotation = [](const btRigidBody& r, const BodyState& s) {
      btQuaternion q;
      (r.getWorldTransform().getBasis() * s.comLocalInverse.getBasis()).getRotation(q);
      return toQuat(q);
    };
    Quat selfRot = bodyRotation(b, *self->state_);
    Quat baseRot = a ? bodyRotation(*a, *connected->state_) : quatIdentity();
    Quat desired = baseRot * joint.restRelative_ * target;
    Quat err = desired * glm::inverse(selfRot);
    if (err.w < 0.0f) err = -err;
    float angle = 2.0f * std::acos(std::clamp(err.w, -1.0f, 1.0f));
    Vec3 axis = glm::length(Vec3(err.x, err.y, err.z)) > 1e-7f
                    ? glm::normalize(Vec3(err.x, err.y, err.z))
                    : Vec3(0.0f);
    btVector3 e = toBt(axis * angle);
    btVector3 wRel = b.getAngularVelocity() - (a ? a->getAngularVelocity() : btVector3(0, 0, 0));
    // Solved with the full inverse inertia of both bodies rather than along one axis: a
    // thin limb is many times easier to spin about its length than across it, and a
    // drive sized along the wrong axis overshoots there and rings from step to step.
    const btMatrix3x3 zero(0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto invInertia = [&zero](const btRigidBody* r) {
      if (!r) return zero;
      btVector3 f = r->getAngularFactor();
      if (f == btVector3(1, 1, 1)) return r->getInvInertiaTensorWorld();
      btMatrix3x3 fm(f.x(), 0, 0, 0, f.y(), 0, 0, 0, f.z());
      return fm * r->getInvInertiaTensorWorld() * fm;
    };
    btMatrix3x3 invIb = invInertia(&b), invIa = invInertia(a);
    btMatrix3x3 invI = invIb + invIa;
    if (cj->xMotion == JointMotion::Locked && cj->yMotion == JointMotion::Locked &&
        cj->zMotion == JointMotion::Locked) {
      // The bodies are pinned together at the anchor, so a turn of one about the anchor
      // also moves its mass: the inertia that resists the drive is taken about the
      // anchor (the point constraint's reaction removed), or a limb swinging from its
      // joint would feel only the small inertia about its own centre.
      auto cross = [](const btVector3& r) {
        return btMatrix3x3(0, -r.z(), r.y(), r.z(), 0, -r.x(), -r.y(), r.x(), 0);
      };
      btVector3 pivot = b.getWorldTransform() * c.getFrameOffsetB().getOrigin();
      btMatrix3x3 sb = cross(pivot - b.getCenterOfMassPosition());
      btMatrix3x3 sa = a ? cross(pivot - a->getCenterOfMassPosition()) : zero;
      float invMass = b.getInvMass() + (a ? a->getInvMass() : 0.0f);
      // The point constraint's inverse effective mass, and how a torque on either body
      // loads it.
      btMatrix3x3 point = btMatrix3x3::getIdentity().scaled(btVector3(invMass, invMass, invMass)) -
                          sb * invIb * sb - sa * invIa * sa;
      btMatrix3x3 coupling = invIb * sb + invIa * sa;
      if (std::abs(point.determinant()) > 1e-12f)
        invI = invI - coupling * point.inverse() * coupling.transpose();
    }
    if (dt_ > 0.0f) {
      // Implicit spring-damper: the impulse J makes the new relative spin w' = wRel +
      // invI J satisfy J = h k e - h (k h + d) w'.
      float k = cj->angularDrive.spring, d = cj->angularDrive.damper, h = dt_;
      float g = h * (k * h + d);
      btMatrix3x3 m = invI.scaled(btVector3(g, g, g)) + btMatrix3x3::getIdentity();
      btVector3 impulse = m.inverse() * (e * (h * k) - wRel * g);
      if (impulse.length2() > 0.0f) {
        // Waking an awake body would restart its sleep countdown every step, so a
        // drive holding still bodies would never let them rest: only sleepers wake.
        b.applyTorqueImpulse(impulse);
        if (!b.isActive()) b.activate(true);
        if (a) {
          a->applyTorqueImpulse(-impulse);
          if (!a->isActive()) a->activate(true);
        }
      }
    }
  } else if (hj) {
    c.enableMotor(3, hj->useMotor);
    if (hj->useMotor) {
      c.setServo(3, false);
      c.setTargetVelocity(3, -glm::radians(hj->motorTargetVelocity));
      c.setMaxMotorForce(3, hj->motorForce);
    }
    c.enableSpring(3, hj->useSpring);
    if (hj->useSpring) {
      c.setStiffness(3, hj->spring.spring);
      c.setDamping(3, hj->spring.damper);
      c.setEquilibriumPoint(3, -glm::radians(hj->springTargetAngle));
    }
  }
}

}  // namespace eng::detail
