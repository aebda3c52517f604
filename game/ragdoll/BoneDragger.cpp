#include "game/ragdoll/BoneDragger.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/ragdoll_host.h"
#include "game/services/level_state.h"

namespace game {

namespace {

// How strongly the puppet follows its animation after a drag.
constexpr float kPinWeightAfterDrag = 0.6f;

Player* controlledPlayer(const eng::World& world) {
  RagdollHost* h = ragdollHost(world);
  return h ? h->getPlayer() : world.findObjectOfType<Player>();
}

}  // namespace

bool BoneDragger::isDragging() const {
  return jointObject && jointObject->connectedBody;
}

void BoneDragger::setConnectedRigidbody(eng::Rigidbody* rgd, eng::Vec3 pos) {
  transform().setPosition(pos);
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
    transform().setPosition(at);
  }
  if (input->pointerReleased() && isDragging()) {
    if (Player* p = controlledPlayer(world()); p && p->puppet) {
      p->puppet->pinWeight = kPinWeightAfterDrag;
      if (!(level && level->isBonusHitLevel)) p->setPuppetState(eng::PuppetMaster::kAlive);
    }
    // Along the depth axis, on a kinematic dragger: kept for what the content may make
    // of a dynamic one.
    auto* rb = jointObject->object().getComponent<eng::Rigidbody>();
    if (rb && !rb->isKinematic)
      rb->addForce(eng::Vec3(0.0f, 0.0f, 1.0f) *
                       glm::length(eng::Vec2(screenPoint) - eng::Vec2(curScreenPoint)) * force,
                   eng::ForceMode::Impulse);
    release();
  }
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
  if (input->pointerOverUi) return;
  const eng::CameraRay ray = cam->screenPointToRay(input->pointerPosition());
  eng::RaycastHit hit;
  if (!physics->raycast(ray.origin, ray.direction, cam->farClipPlane, eng::kDefaultRaycastLayers,
                        hit))
    return;
  if (hit.collider == nullptr || &hit.collider->object() != &object()) return;

  auto* dragger = world().findObjectOfType<BoneDragger>();
  if (dragger == nullptr) return;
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
  if (LevelState* level = levelState(world())) level->setBoneCount(level->BoneCount() - 1);
}

void pickBone::reflect(eng::FieldVisitor& v) {
  eng::field(v, "pickPoint", pickPoint);
  eng::field(v, "isPickFromPoint", isPickFromPoint);
}

}  // namespace game
