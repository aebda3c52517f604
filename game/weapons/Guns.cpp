/*
 * Drives a gun through two states, waiting and held, with isFire as the switch. The press in
 * update() sets it and letGo() clears it, and both change the level's isWeaponPicked and the
 * collider's trigger flag along with it. A held frame runs in a fixed order: shoot, move to the
 * finger, clamp, then aim, so Fire() uses the muzzle as it stood before this frame's move.
 * fingerWorldPoint() turns the touch into a place and depends on the depth stored at the press.
 */
#include "game/weapons/Guns.h"

#include <cmath>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "game/ragdoll/Player.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/weapons/BulleteAndKnife.h"

namespace game {

namespace {

// The scatter of a bullet's start about the muzzle, world units each way.
constexpr float kScatter = 0.1f;
constexpr float kBulletScale = 1.5f;
// A held gun keeps this far inside the room.
constexpr float kRoomMargin = 0.3f;

}  // namespace

void Guns::start() {
  gm = roleSlot<ControlledCharacter>(world());
  if (!gunCollider) gunCollider = object().getComponent<eng::Collider>();
  if (const ControlledCharacter* host = gm.get())
    if (const Player* p = host->getPlayer(); p && p->spine) {
      // Only the depth is taken from the spine; x and y stay as placed.
      eng::Vec3 at = transform().position();
      at.z = p->spine->transform().position().z;
      transform().setPosition(at);
    }
}

void Guns::letGo() {
  if (!isFire) return;
  if (LevelState* level = levelState(world())) level->isWeaponPicked = false;
  if (gunCollider) gunCollider->isTrigger = false;
  isFire = false;
  world().destroy(&object());
}

eng::Vec3 Guns::fingerWorldPoint() const {
  const eng::Input* input = world().get<eng::Input>();
  const eng::Camera* cam = eng::Camera::main(world());
  if (input == nullptr || cam == nullptr) return transform().position();
  return cam->screenToWorldPoint(eng::Vec3(input->pointerPosition(), mZCoord));
}

void Guns::update() {
  eng::Input* input = world().get<eng::Input>();
  const eng::Camera* cam = eng::Camera::main(world());
  if (input == nullptr || cam == nullptr) return;
  Player* player = gm.get() ? gm.get()->getPlayer() : nullptr;
  LevelState* level = levelState(world());
  InterfaceGate* gate = InterfaceGate::of(world());

  // Waiting, the gun takes the press of the next touch that is play's; any other touch
  // (a button, a panel, the ad card) leaves it waiting.
  if (!isFire && input->pointerPressed() && (!gate || gate->take(InterfaceGate::Taker::Weapon))) {
    // mZCoord has to be stored first, because fingerWorldPoint() reads it. Dropping x and y from
    // the offset centres the gun on the finger: a gun at (3, 0) touched at (1, 2) goes to (1, 2),
    // before clamping.
    mZCoord = cam->worldToScreenPoint(transform().position()).z;
    mOffset = transform().position() - fingerWorldPoint();
    mOffset.x = 0.0f;
    mOffset.y = 0.0f;
    isFire = true;
    t = 0.0f;
    if (level) level->isWeaponPicked = true;
    if (gunCollider) gunCollider->isTrigger = true;
    if (player) player->DisableAiming();
  } else if (isFire && input->pointerHeld()) {
    t += world().time().deltaTime;
    // At most one shot a frame, and the remainder is dropped: with a 0.01 s interval at 60 frames
    // a second each frame adds about 0.017 s, so the gun fires once a frame.
    if (t > bulleteFireTime) {
      t = 0.0f;
      Fire();
    }
  }
  // Tested apart from the branches above, so a touch pressed and released within one frame still
  // ends the hold.
  if (isFire && input->pointerReleased()) {
    letGo();
    return;
  }
  if (isFire && input->pointerHeld()) transform().setPosition(fingerWorldPoint() + mOffset);
  // A waiting gun is clamped too. The minimum of each pair must not exceed its maximum, as
  // std::clamp requires.
  eng::Vec3 at = transform().position();
  at.x = std::clamp(at.x, xClamp.x, xClamp.y);
  at.y = std::clamp(at.y, yClamp.x, yClamp.y);
  // The box is the content's; the room's walls, floor and ceiling bound it all the same.
  if (level) at = level->insideRoom(at, kRoomMargin);
  transform().setPosition(at);

  if (player == nullptr || bulleteDirection.size() < 2 || !bulleteDirection[1]) return;
  const eng::Vec3 muzzle = bulleteDirection[1]->transform().position();
  eng::Vec3 target(0.0f);
  // Falls through to the nearest joint when there is no level state or no mini player is listed.
  if (level && level->BoneCount() == 0 && !player->miniPlayer_list().empty())
    target = player->getNearestMiniPlayer(muzzle);
  else if (eng::Transform* joint = player->getNearestPoint(muzzle))
    target = joint->position();
  else
    return;
  // A target on the gun's own origin gives no direction, so the gun keeps its heading.
  if (glm::length(target - transform().position()) > 1e-4f) transform().lookAt(target);
}

void Guns::Fire() {
  if (!bulletTemplate || bulleteDirection.size() < 2 || !bulleteDirection[0] ||
      !bulleteDirection[1])
    return;
  eng::Transform& muzzle = bulleteDirection[1]->transform();
  const eng::Vec3 along = muzzle.position() - bulleteDirection[0]->transform().position();
  const float length = glm::length(along);
  if (length <= 0.0f) return;
  eng::Random& rng = eng::Random::shared();
  const int count = std::max(1, bulletsPerShot);
  for (int i = 0; i < count; ++i) {
    eng::Object* bullet = bulletTemplate->instantiate(world(), &muzzle.object());
    if (bullet == nullptr) return;
    bullet->transform().setLocalPosition(eng::Vec3(0.0f));
    // Detached before it flies, or the gun's later moves would carry it along.
    bullet->setParent(nullptr, true);
    bullet->transform().setLocalScale(eng::Vec3(kBulletScale));
    const float a = rng.range(-kScatter, kScatter);
    const float b = rng.range(-kScatter, kScatter);
    const eng::Vec3 m = muzzle.position();
    bullet->transform().setPosition({m.x, m.y + b, m.z + a});
    bullet->setActive(true);
    eng::Vec3 direction = along / length;
    if (count > 1 && spreadAngle > 0.0f) {
      // Spreads the pellets evenly about the aim: 3 bullets over 30 degrees turn by -15, 0 and
      // +15. The count test above keeps count - 1 from being zero.
      const float turn =
          (static_cast<float>(i) / static_cast<float>(count - 1) - 0.5f) * spreadAngle;
      direction = glm::angleAxis(glm::radians(turn), eng::Vec3(0.0f, 0.0f, 1.0f)) * direction;
    }
    if (auto* projectile = bullet->getComponent<BulleteAndKnife>()) projectile->Fire(direction);
  }
  // One flash per shot, however many pellets it had.
  if (fireEffect) fireEffect->play();
}

void Guns::reflect(eng::FieldVisitor& v) {
  eng::field(v, "bulletTemplate", bulletTemplate);
  eng::field(v, "fireEffect", fireEffect);
  eng::field(v, "bulleteFireTime", bulleteFireTime);
  eng::field(v, "bulleteDirection", bulleteDirection);
  eng::field(v, "gunCollider", gunCollider);
  eng::field(v, "xClamp", xClamp);
  eng::field(v, "yClamp", yClamp);
  eng::field(v, "bulletsPerShot", bulletsPerShot);
  eng::field(v, "spreadAngle", spreadAngle);
}

}  // namespace game
