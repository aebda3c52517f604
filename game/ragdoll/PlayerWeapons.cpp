// What the weapons ask of the ragdoll: the nearest joint and mini player to aim at, the
// aim line's hiding, and the throw of the selected thrown weapon.
#include <cfloat>
#include <cmath>
#include <string_view>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/defs/weapon_def.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/weapon_hold.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"

namespace game {

namespace {

// A tap below this height still spawns the copy at kLowestSpawnY, so it never starts
// inside the floor.
constexpr float kLowSpawnLimit = -3.5f;
constexpr float kLowestSpawnY = -3.6f;
// The nuke starts this far above the top edge of the screen.
constexpr float kNukeDropHeight = 2.0f;
// The push is a one-step force of the offset times this (farther taps throw harder).
constexpr float kThrowForce = 100.0f;
constexpr float kRadToDeg = 57.29578f;
// A thrown copy starts at least this far inside the walls, the floor and the ceiling.
constexpr float kThrowRoomMargin = 0.5f;

// The ragdoll knows the weapon components only by name: they live above it.
bool hasComponentNamed(const eng::Object& o, std::string_view type) {
  for (const auto& c : o.components())
    if (c->typeName() == type) return true;
  return false;
}

}  // namespace

eng::Transform* Player::getNearestPoint(eng::Vec3 pos) const {
  size_t best = 0;
  float bestDistance = FLT_MAX;
  for (size_t i = 0; i < configureJoints.size(); ++i) {
    const eng::ConfigurableJoint* joint = configureJoints[i].get();
    if (joint == nullptr || joint->object().find("bone") == nullptr) continue;
    const float d = glm::length(pos - joint->transform().position());
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (best >= configureJoints.size() || !configureJoints[best]) return nullptr;
  return &configureJoints[best]->transform();
}

eng::Vec3 Player::getNearestMiniPlayer(eng::Vec3 pos) const {
  eng::Vec3 result(0.0f);
  float bestDistance = FLT_MAX;
  for (const auto& mini : miniPlayer_list()) {
    if (!mini || mini->bons.size() <= 5 || !mini->bons[5]) continue;
    const eng::Vec3 at = mini->bons[5]->transform().position();
    const float d = glm::length(pos - at);
    if (d < bestDistance) {
      bestDistance = d;
      result = at;
    }
  }
  return result;
}

void Player::DisableAiming() {
  if (lineRenderer) lineRenderer->setEnabled(false);
  if (tutorial) tutorial->setActive(false);
}

void Player::ThrowWeapons() {
  WeaponHold* h = role<WeaponHold>(world());
  eng::Input* input = world().get<eng::Input>();
  eng::Camera* cam = eng::Camera::main(world());
  if (h == nullptr || input == nullptr || cam == nullptr || !spine) return;
  const int id = h->selectedWeapon();
  const WeaponDef* def = h->weaponDef(id);
  std::shared_ptr<eng::Template> tmpl = def ? def->tmpl : nullptr;
  if (!tmpl || tmpl->nodes().empty()) return;
  const auto& root = tmpl->nodes()[0];

  const float depth = root.position.z - cam->transform().position().z;
  startPos = cam->screenToWorldPoint(eng::Vec3(input->pointerPosition(), depth));

  eng::Object* copy = tmpl->instantiate(world());
  if (copy == nullptr) return;
  copy->setActive(false);
  h->prepareThrown(*copy, id);
  // A tap near the screen's edge lies beyond a wall at the copy's depth: it starts inside.
  const LevelState* level = levelState(world());
  if (level) startPos = level->insideRoom(startPos, kThrowRoomMargin);
  copy->transform().setPosition(
      {startPos.x, startPos.y < kLowSpawnLimit ? kLowestSpawnY : startPos.y, startPos.z});
  const eng::Vec3 spineAt = spine->transform().position();
  eng::Vec3 push = spineAt - startPos;

  if (def->kind == WeaponKind::Nuke) {
    // Screen y runs down: the top-left corner is (0, 0). Below the ceiling all the same.
    const eng::Vec3 top = cam->screenToWorldPoint(eng::Vec3(0.0f, 0.0f, cam->nearClipPlane));
    eng::Vec3 drop(startPos.x, top.y + kNukeDropHeight, startPos.z);
    if (level) drop = level->insideRoom(drop, kThrowRoomMargin);
    copy->transform().setPosition(drop);
    startPos.y = 0.0f;
    push = eng::Vec3(startPos.x, 0.0f, startPos.z) - copy->transform().position();
  }

  // A projectile (a throwing knife) turns to the spine and flies at the nearest joint.
  if (hasComponentNamed(*copy, "BulleteAndKnife")) {
    const eng::Vec3 at = copy->transform().position();
    const float angle = std::atan2(spineAt.y - at.y, spineAt.x - at.x) * kRadToDeg;
    copy->transform().setEulerAngles({0.0f, 0.0f, angle});
    if (eng::Transform* target = getNearestPoint(at)) push = target->position() - startPos;
  }
  copy->setActive(true);
  if (auto* rb = copy->getComponent<eng::Rigidbody>()) rb->addForce(push * kThrowForce);
}

}  // namespace game
