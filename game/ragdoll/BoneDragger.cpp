#include "game/ragdoll/BoneDragger.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/boneScript.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/weapon_hold.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"

namespace game {

namespace {

// How strongly the puppet follows its animation after a drag.
constexpr float kPinWeightAfterDrag = 0.6f;
constexpr float kMaxFollowSpeed = BoneDragger::kMaxFollowSpeed;
// The dragger gets up to that speed no faster than this (units a second squared): a held
// weapon picked up at rest is not yanked away on a joint.
constexpr float kMaxFollowAcceleration = 250.0f;
// How far the dragger may run ahead of the point it holds, world units (about two of its
// strides at full speed).
constexpr float kLeash = 0.5f;
// The dragger keeps this far inside the walls, the floor and the ceiling.
constexpr float kRoomMargin = 0.4f;

Player* controlledPlayer(const eng::World& world) {
  const ControlledCharacter* h = role<ControlledCharacter>(world);
  return h ? h->getPlayer() : world.findObjectOfType<Player>();
}

}  // namespace

bool BoneDragger::isDragging() const {
  return jointObject && jointObject->connectedBody;
}

void BoneDragger::setConnectedRigidbody(eng::Rigidbody* rgd, eng::Vec3 pos,
                                        eng::Rigidbody* carried) {
  transform().setPosition(pos);
  target_ = pos;
  speed_ = 0.0f;
  carried_ = eng::Ref<eng::Rigidbody>(carried ? carried : rgd);
  if (carried_) carriedAnchor_ = carried_->transform().inverseTransformPoint(pos);
  if (jointObject) {
    jointObject->object().setActive(rgd != nullptr);
    jointObject->setConnectedBody(rgd);
    // The joint is built at the next step, after this frame has moved the dragger on to
    // the finger: pin the body's point at `pos` to the dragger now, or the body would
    // hang off the finger by however far the dragger moved in between.
    if (rgd) {
      jointObject->autoConfigureConnectedAnchor = false;
      jointObject->anchor = eng::Vec3(0.0f);
      jointObject->connectedAnchor = rgd->transform().inverseTransformPoint(pos);
    }
  }
  // A body at rest sleeps, and a sleeping body does not feel the joint pull.
  if (rgd) rgd->wakeUp();
}

void BoneDragger::update() {
  const LevelState* level = levelState(world());
  if (level && !level->gameStarted) {
    release();
    return;
  }
  eng::Input* input = world().get<eng::Input>();
  eng::Camera* cam = eng::Camera::main(world());
  if (input == nullptr || cam == nullptr) return;

  if (input->pointerPressed()) screenPoint = cam->worldToScreenPoint(transform().position());
  if (input->pointerHeld()) {
    curScreenPoint = eng::Vec3(input->pointerPosition(), screenPoint.z);
    eng::Vec3 at = cam->screenToWorldPoint(curScreenPoint);
    if (const Player* p = controlledPlayer(world()); p && p->spine)
      at.z = p->spine->transform().position().z;
    if (level) at = level->insideRoom(at, kRoomMargin);
    target_ = at;
    // Holding something, the dragger goes there step by step (fixedUpdate).
    if (!isDragging()) transform().setPosition(at);
  }
  if (input->pointerReleased() && isDragging()) {
    // Along the depth axis, on a kinematic dragger: kept for what the content may make
    // of a dynamic one.
    auto* rb = jointObject->object().getComponent<eng::Rigidbody>();
    if (rb && !rb->isKinematic)
      rb->addForce(eng::Vec3(0.0f, 0.0f, 1.0f) *
                       glm::length(eng::Vec2(screenPoint) - eng::Vec2(curScreenPoint)) * force,
                   eng::ForceMode::Impulse);
    letGo();
  }
}

void BoneDragger::letGo() {
  if (!isDragging()) return;
  const LevelState* level = levelState(world());
  if (Player* p = controlledPlayer(world()); p && p->puppet) {
    p->puppet->pinWeight = kPinWeightAfterDrag;
    if (!(level && level->isBonusHitLevel)) p->setPuppetState(eng::PuppetMaster::kAlive);
  }
  release();
}

// The dragger moves with the physics steps, not the frames: a frame with no step and
// one with two would otherwise hand the joint a double stride to make up at once. The
// joint may still pull harder than the dragger moves (a body left behind, a spring's
// overshoot): the held body is not let go faster than the dragger may move.
void BoneDragger::fixedUpdate() {
  if (!isDragging()) return;
  const float dt = world().time().fixedDeltaTime;
  const eng::Vec3 from = transform().position();
  const eng::Vec3 gap = target_ - from;
  const float far = glm::length(gap);
  // Speed up and slow down within kMaxFollowAcceleration, never above kMaxFollowSpeed,
  // and come to rest on the finger rather than past it.
  const float stoppable = std::sqrt(2.0f * kMaxFollowAcceleration * far);
  const float speed = std::min({kMaxFollowSpeed, speed_ + kMaxFollowAcceleration * dt, stoppable});
  speed_ = far > 0.0f ? speed : 0.0f;
  const float stride = speed_ * dt;
  eng::Vec3 to = far > stride ? from + gap * (stride / far) : target_;
  // Caught on something, the held thing stays within a leash of the dragger: a joint
  // stretched further would snap it on at any speed once it comes free.
  if (carried_) {
    const eng::Vec3 held = carried_->transform().transformPoint(carriedAnchor_);
    const float out = glm::length(to - held);
    if (out > kLeash) {
      to = held + (to - held) * (kLeash / out);
      speed_ = 0.0f;
    }
  }
  transform().setPosition(to);
  eng::Rigidbody* body = jointObject->connectedBody.get();
  if (body == nullptr || body->isKinematic) return;
  const eng::Vec3 v = body->velocity();
  const float bodySpeed = glm::length(v);
  if (bodySpeed > kMaxFollowSpeed) body->setVelocity(v * (kMaxFollowSpeed / bodySpeed));
}

// Idle, the joint's object (with the dragger's own kinematic body) leaves the world: the
// physics of play stays as it is without a drag.
void BoneDragger::release() {
  if (!jointObject) return;
  jointObject->setConnectedBody(nullptr);
  jointObject->object().setActive(false);
}

void BoneDragger::reflect(eng::FieldVisitor& v) {
  eng::field(v, "jointObject", jointObject);
  eng::field(v, "force", force);
}

// ---- pickBone ----------------------------------------------------------------------------

void pickBone::update() {
  eng::Input* input = world().get<eng::Input>();
  eng::Camera* cam = eng::Camera::main(world());
  auto* physics = world().get<eng::Physics>();
  if (input == nullptr || cam == nullptr || physics == nullptr || !input->pointerPressed()) return;
  // A waiting weapon takes the press (it hangs on the same dragger); so does the interface.
  if (const WeaponHold* h = role<WeaponHold>(world()); h && h->weaponWaits()) return;
  const eng::CameraRay ray = cam->screenPointToRay(input->pointerPosition());
  eng::RaycastHit hit;
  if (!physics->raycast(ray.origin, ray.direction, cam->farClipPlane, eng::kDefaultRaycastLayers,
                        hit))
    return;
  if (hit.collider == nullptr || &hit.collider->object() != &object()) return;

  auto* dragger = world().findObjectOfType<BoneDragger>();
  if (dragger == nullptr) return;
  if (InterfaceGate* gate = InterfaceGate::of(world());
      gate && !gate->take(InterfaceGate::Taker::Drag))
    return;
  eng::Rigidbody* body = isPickFromPoint && pickPoint ? pickPoint->getComponent<eng::Rigidbody>()
                                                      : object().getComponent<eng::Rigidbody>();
  const eng::Vec3 at = pickPoint ? pickPoint->transform().position() : transform().position();
  dragger->setConnectedRigidbody(body, at);
  if (Player* p = controlledPlayer(world())) p->setPuppetState(eng::PuppetMaster::kDead);
}

void pickBone::onCollisionEnter(const eng::Collision& c) {
  if (c.object == nullptr || c.object->tag() != "obstacle") return;
  eng::Object* bone = object().find("bone");
  if (bone == nullptr || !bone->activeSelf()) return;
  bone->setActive(false);
  bone->setParent(nullptr);
  if (BoneTally* tally = BoneTally::of(world()))
    if (const auto* script = bone->getComponent<boneScript>()) {
      const BoneTally::Striker striker(world(), BoneTally::hazardNameOf(*c.object));
      tally->recordBreak(script->boneName, "");
    }
  if (LevelState* level = levelState(world())) level->setBoneCount(level->BoneCount() - 1);
}

void pickBone::reflect(eng::FieldVisitor& v) {
  eng::field(v, "pickPoint", pickPoint);
  eng::field(v, "isPickFromPoint", isPickFromPoint);
}

}  // namespace game
