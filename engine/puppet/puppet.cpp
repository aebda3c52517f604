#include "engine/puppet/puppet.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace eng {

namespace {

// Share of a bone's spin error the rotation pull removes per step, at pinWeight 1.
constexpr float kSpinShare = 0.4f;

}  // namespace

void PuppetMaster::reflect(FieldVisitor& v) {
  field(v, "state", state);
  field(v, "pinWeight", pinWeight);
  field(v, "muscleWeight", muscleWeight);
  field(v, "muscleSpring", muscleSpring);
  field(v, "muscleDamper", muscleDamper);
  field(v, "deadMuscleDamper", deadMuscleDamper);
  field(v, "pinStrength", pinStrength);
  field(v, "maxPinSpeed", maxPinSpeed);
  field(v, "muscles", muscles);
  field(v, "targets", targets);
}

void PuppetMaster::captureRest() {
  size_t n = std::min(muscles.size(), targets.size());
  targetRest_.assign(n, quatIdentity());
  parentIndex_.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    Object* m = muscles[i].get();
    if (!m) continue;
    auto* joint = m->getComponent<ConfigurableJoint>();
    Rigidbody* parent = joint ? joint->connectedBody.get() : nullptr;
    // The parent bone is the muscle that shares a transform with the joint's connected body;
    // without a match the index stays -1 and rotations are taken against the world.
    for (size_t j = 0; j < n && parent; ++j)
      if (muscles[j] && &muscles[j]->transform() == &parent->transform())
        parentIndex_[i] = static_cast<int>(j);
    Object* t = targets[i].get();
    if (!t) continue;
    int p = parentIndex_[i];
    Quat parentRot = (p >= 0 && targets[p]) ? targets[p]->transform().rotation() : quatIdentity();
    targetRest_[i] = glm::inverse(parentRot) * t->transform().rotation();
  }
  restCaptured_ = true;
}

void PuppetMaster::fixedUpdate() {
  if (!restCaptured_) captureRest();
  const float dt = time().deltaTime;
  const size_t n = targetRest_.size();
  const bool frozen = state == kFrozen;
  const bool alive = state == kAlive;
  Physics* physics = world().get<Physics>();
  const Vec3 gravity = physics ? physics->gravity() : Vec3(0.0f);
  const float pin = std::clamp(pinWeight, 0.0f, 1.0f);
  const float muscle = std::clamp(muscleWeight, 0.0f, 1.0f);

  for (size_t i = 0; i < n; ++i) {
    Object* m = muscles[i].get();
    if (!m) continue;
    auto* rb = m->getComponent<Rigidbody>();
    auto* joint = m->getComponent<ConfigurableJoint>();
    if (!rb) continue;
    if (frozen != rb->isKinematic && (frozen || applied_ == kFrozen)) {
      rb->isKinematic = frozen;
      if (!frozen) rb->wakeUp();
    }
    if (joint) {
      joint->angularDrive.spring = alive ? muscleSpring * muscle : 0.0f;
      // A root joint held to the world would damp the whole body's tumble: dead, only
      // joints between two bones keep their damper.
      const bool limp = state == kDead && joint->connectedBody;
      joint->angularDrive.damper = alive  ? muscleDamper * muscle
                                   : limp ? std::max(deadMuscleDamper, 0.0f)
                                          : 0.0f;
    }
    Object* t = targets[i].get();
    if (!alive || !t) continue;
    if (joint) {
      int p = parentIndex_[i];
      Quat parentRot = (p >= 0 && targets[p]) ? targets[p]->transform().rotation() : quatIdentity();
      Quat rel = glm::inverse(parentRot) * t->transform().rotation();
      joint->targetRotation = glm::inverse(targetRest_[i]) * rel;
    }
    if (pin > 0.0f && dt > 0.0f) {
      // A velocity-level pull: stable at any pin weight, and it carries gravity so a
      // pinned bone does not sag below its target.
      Vec3 error = t->transform().position() - m->transform().position();
      Vec3 wanted = error * (pinStrength / dt);
      float speed = glm::length(wanted);
      if (speed > maxPinSpeed) wanted *= maxPinSpeed / speed;
      Vec3 change = (wanted - rb->velocity()) * pin;
      if (rb->useGravity) change -= gravity * dt * pin;
      // Given as the acceleration that makes this change over the step rather than as a
      // velocity set on the body: a set velocity wakes a body and restarts its countdown
      // to sleep, so a ragdoll standing still on its targets never slept. A steady weak
      // pull like this one (holding a standing body up) lets it rest, and a target that
      // moves off asks for more than a resting body may take and wakes it.
      rb->addForce(change / dt, ForceMode::Acceleration);
      // The same pull on rotation: without it a bone pinned by position alone (the
      // root above all) is free to yaw and tip about its pin.
      Quat err = t->transform().rotation() * glm::inverse(m->transform().rotation());
      if (err.w < 0.0f) err = -err;
      Vec3 axis(err.x, err.y, err.z);
      float len = glm::length(axis);
      Vec3 wantedSpin(0.0f);
      if (len > 1e-7f)
        wantedSpin = axis / len * (2.0f * std::asin(std::min(len, 1.0f)) * pinStrength / dt);
      // As an acceleration too, at a smaller share: the joints hand part of each bone's
      // turn on to its neighbours within the same step, and at the position pull's share
      // the chain overshoots and rings from step to step.
      rb->addTorque((wantedSpin - rb->angularVelocity()) * (kSpinShare * pin / dt),
                    ForceMode::Acceleration);
    }
  }
  applied_ = state;
}

}  // namespace eng
