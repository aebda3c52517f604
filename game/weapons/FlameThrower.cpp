/*
 * Runs a flame thrower that the player holds and drags. While waiting, update looks for a press
 * that belongs to play and calls grab; while held, it follows the finger, sweeps the flame through
 * flame, flickers the glow and calls release when the finger lifts, which destroys the weapon.
 * isFlame marks the hold, and LevelState's isWeaponPicked is set and cleared along with it. The
 * glow is borrowed from a scene light, so each way out of the hold takes it back through setGlow.
 */
#include "game/weapons/FlameThrower.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/puppet/animator.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/settings/Settings.h"

namespace game {

namespace {

// A held flame thrower keeps this far inside the room.
constexpr float kRoomMargin = 0.3f;
constexpr float kShake = 0.5f;
// The body's three fires: at the hips (twice the template's size) and on both legs.
constexpr size_t kHipsPart = 0;
constexpr size_t kLeftLegPart = 2;
constexpr size_t kRightLegPart = 4;
constexpr float kHipsFireScale = 2.0f;
// The glow's flicker: two slow waves beating, so it never looks like a strobe.
constexpr float kFlickerDepth = 0.25f;

eng::Object& rootOf(eng::Object& o) {
  eng::Object* r = &o;
  while (r->parent() != nullptr) r = r->parent();
  return *r;
}

}  // namespace

void FlameThrower::start() {
  gm = roleSlot<ControlledCharacter>(world());
  reactions = roleSlot<HitReactions>(world());
  if (const ControlledCharacter* host = gm.get())
    if (const Player* p = host->getPlayer(); p && p->spine) {
      // The weapon takes the spine's depth, so that dragging moves it in the body's plane.
      eng::Vec3 at = transform().position();
      at.z = p->spine->transform().position().z;
      transform().setPosition(at);
    }
}

eng::Vec3 FlameThrower::fingerWorldPoint() const {
  const eng::Input* input = world().get<eng::Input>();
  const eng::Camera* cam = eng::Camera::main(world());
  // Without input or a camera the weapon's own position is returned, so a caller sees no movement.
  if (input == nullptr || cam == nullptr) return transform().position();
  // A screen point has no depth of its own; mZCoord supplies it, so it has to be set before this
  // is called for a drag.
  return cam->screenToWorldPoint(eng::Vec3(input->pointerPosition(), mZCoord));
}

void FlameThrower::update() {
  // The mini-player gap runs down whatever else happens this frame.
  miniPlayerDeathTime -= world().time().deltaTime;
  eng::Input* input = world().get<eng::Input>();
  const eng::Camera* cam = eng::Camera::main(world());
  if (input == nullptr || cam == nullptr) return;
  Player* player = gm.get() ? gm.get()->getPlayer() : nullptr;
  LevelState* level = levelState(world());

  // Waiting, it takes the press of the next touch that is play's; any other touch (a
  // button, a panel, the ad card) leaves it waiting. Held, it ignores the interface.
  if (!isFlame && input->pointerPressed()) {
    InterfaceGate* gate = InterfaceGate::of(world());
    // The gate is asked only on a press and only while waiting, because take claims the touch for
    // the weapon. With no gate, any press picks it up.
    if (gate == nullptr || gate->take(InterfaceGate::Taker::Weapon)) {
      // The depth comes first, since fingerWorldPoint on the next line reads it.
      mZCoord = cam->worldToScreenPoint(transform().position()).z;
      mOffset = transform().position() - fingerWorldPoint();
      grab(player);
    }
  }
  if (isFlame && input->pointerHeld()) {
    // Dropping the x and y offset puts the weapon right under the finger, however far from its
    // centre it was pressed; only the depth offset is kept.
    mOffset.x = 0.0f;
    mOffset.y = 0.0f;
    transform().setPosition(fingerWorldPoint() + mOffset);
  }
  // The limits apply whether the weapon is held or waiting, and before the flame is swept, so the
  // sweep starts from the final position.
  eng::Vec3 at = transform().position();
  at.x = std::clamp(at.x, xClamp.x, xClamp.y);
  at.y = std::clamp(at.y, yClamp.x, yClamp.y);
  // The box is the content's; the room's walls, floor and ceiling bound it all the same.
  if (level) at = level->insideRoom(at, kRoomMargin);
  transform().setPosition(at);

  if (isFlame) {
    if (player) {
      if (player->puppetAnimator) player->puppetAnimator->setBool("terrified", true);
      player->DisableAiming();
      flame(*player);
    }
    glowClock_ += world().time().deltaTime;
    const Settings* settings = Settings::of(world());
    // A flash strength below full turns the flicker off altogether, besides dimming the glow
    // further down.
    const bool steady = settings && settings->flashStrength() < 1.0f;
    // The product of the sines lies between -1 and 1, so the bracket lies between 0 and 1 and the
    // flicker between 0.75 and 1. A product of 0 gives 0.875.
    const float flicker =
        steady ? 1.0f
               : 1.0f - kFlickerDepth * (0.5f + 0.5f * std::sin(glowClock_ * 23.0f) *
                                                    std::sin(glowClock_ * 9.0f + 1.3f));
    setGlow(glowBoost * flicker * (settings ? settings->flashStrength() : 1.0f));
    if (input->pointerReleased()) {
      release();
      // release has already given the object up for destruction, so the aiming below is skipped.
      return;
    }
  }

  if (player == nullptr || !player->spine) return;
  eng::Vec3 target = player->spine->transform().position();
  // Once no bones are left, the weapon aims at the nearest mini player instead, provided there is
  // one.
  if (level && level->BoneCount() <= 0 && !player->miniPlayer_list().empty())
    target = player->getNearestMiniPlayer(transform().position());
  // A target at the weapon's own position gives no direction to look in.
  if (glm::length(target - transform().position()) > 1e-4f) transform().lookAt(target);
}

void FlameThrower::grab(Player* player) {
  isFlame = true;
  if (LevelState* level = levelState(world())) level->isWeaponPicked = true;
  // The flame's own emitter and those under it (its heart, its smoke, its glow).
  if (fireEffect)
    for (eng::ParticleSystem* ps :
         fireEffect->object().getComponentsInChildren<eng::ParticleSystem>())
      ps->play();
  if (flameCollider) flameCollider->setEnabled(true);
  if (flameSound) {
    if (igniteClip) flameSound->playOneShot(igniteClip);
    flameSound->play();
  }
  // The brightest enabled light is picked once per hold, and setGlow then changes that same light
  // until the hold ends.
  eng::Light* brightest = nullptr;
  for (eng::Light* l : world().findObjectsOfType<eng::Light>())
    if (l->enabled() && (!brightest || l->intensity > brightest->intensity)) brightest = l;
  light_ = eng::Ref<eng::Light>(brightest);
  glowClock_ = 0.0f;
  if (player) {
    player->DisableAiming();
    // Nobody chats with a flame in their face.
    if (player->chatObject) player->chatObject->setActive(false);
  }
}

void FlameThrower::flame(Player& player) {
  // The flame's direction runs from the first point to the second, so both are needed.
  if (flameDirection.size() < 2 || !flameDirection[0] || !flameDirection[1]) return;
  const eng::Vec3 from = flameDirection[0]->transform().position();
  const eng::Vec3 along = flameDirection[1]->transform().position() - from;
  const float length = glm::length(along);
  const eng::Physics* physics = world().get<eng::Physics>();
  LevelState* level = levelState(world());
  // Points that coincide have no direction, and dividing by their distance would fail.
  if (length <= 0.0f || physics == nullptr || level == nullptr) return;
  dir = along / length;

  const std::vector<eng::RaycastHit> hits =
      physics->boxCastAll(from, eng::Vec3(kSweepHalfSize), dir, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f),
                          eng::kMaxQueryDistance);
  for (const eng::RaycastHit& hit : hits) {
    eng::Collider* collider = hit.collider;
    if (collider == nullptr) continue;
    eng::Object& root = rootOf(collider->object());
    // Mini players can be killed only after the last bone is broken.
    if (root.name() == "MiniPlayer" && level->BoneCount() <= 0) {
      auto* mini = root.getComponentInChildren<MiniRagdollPlayer>(true);
      if (mini == nullptr) continue;
      // The mark is set on each touched mini player, even when the gap does not yet allow a death.
      mini->isDestroyable = true;
      if (mini->isAlive && miniPlayerDeathTime <= 0.0f) {
        miniPlayerDeathTime = kMiniPlayerGap;
        mini->death();
        // One death ends the sweep for this frame; the gap just set holds back the next.
        break;
      }
      continue;
    }
    // A joint of the ragdoll, its bone broken or not.
    if (collider->object().find("bone") == nullptr) continue;
    level->isbreakByWeapon = true;
    if (HitReactions* r = reactions.get()) r->ShakeCamera(kShake);
    // The credit has to be in place before CollideBone breaks anything.
    const BoneTally::Striker striker(world(), "Flame Thrower");
    player.CollideBone(*collider, transform().position(), "fire");
    // bodyBurning keeps further hits from lighting a second set of fires while the first still
    // burns.
    if ((level->isBonusHitLevel || level->isBossLevel) && !bodyBurning()) InstantiateBodyFire();
  }
}

void FlameThrower::InstantiateBodyFire() {
  const ControlledCharacter* host = gm.get();
  const Player* player = host ? host->getPlayer() : nullptr;
  if (player == nullptr) return;
  const std::shared_ptr<eng::Template> tmpl = host->breakLooks().bodyFire;
  if (!tmpl) return;
  // Lights one fire on a body part's parent object and returns it, or null when the part, its
  // anchor or the instance is missing. A null scale means the fire's own size times
  // kHipsFireScale.
  auto light = [&](size_t part, const eng::Vec3* scale) -> eng::Object* {
    if (player->_bodyParts.size() <= part) return nullptr;
    const eng::Object* ref = player->_bodyParts[part].bodyPartRefT.get();
    eng::Object* anchor = ref ? ref->parent() : nullptr;
    if (anchor == nullptr) return nullptr;
    eng::Object* fire = tmpl->instantiate(world());
    if (fire == nullptr) return nullptr;
    fire->setParent(anchor, true);
    fire->transform().setLocalScale(scale ? *scale
                                          : fire->transform().localScale() * kHipsFireScale);
    // Set after the parenting, so zero means the anchor's own origin.
    fire->transform().setLocalPosition(eng::Vec3(0.0f));
    fire->setActive(true);
    world().destroy(fire, kBodyFireSeconds);
    return fire;
  };
  // The hips come first because the legs copy the resulting scale. If the hips' fire fails, the
  // legs get a null scale and are doubled like the hips.
  eng::Object* hips = light(kHipsPart, nullptr);
  bodyFire = eng::Ref<eng::Object>(hips);
  // The legs' fires take the hips' size as it is under the hips.
  const eng::Vec3 size = hips ? hips->transform().localScale() : eng::Vec3(0.0f);
  bodyFire1 = eng::Ref<eng::Object>(light(kLeftLegPart, hips ? &size : nullptr));
  bodyFire2 = eng::Ref<eng::Object>(light(kRightLegPart, hips ? &size : nullptr));
}

void FlameThrower::letGo() {
  // Letting go destroys the weapon, so one that is still waiting is left alone.
  if (isFlame) release();
}

void FlameThrower::release() {
  if (LevelState* level = levelState(world())) level->isWeaponPicked = false;
  if (flameCollider) flameCollider->setEnabled(false);
  if (flameSound) flameSound->stop();
  // This must come before the destroy below, so the flame can be detached from the weapon and fade
  // out after it.
  leaveFlameBehind();
  setGlow(0.0f);
  // Cleared before the destroy, so a following onDisable finds no hold to end.
  isFlame = false;
  world().destroy(&object());
}

void FlameThrower::leaveFlameBehind() {
  eng::ParticleSystem* fire = fireEffect.get();
  if (fire == nullptr) return;
  float longest = 0.0f;
  for (eng::ParticleSystem* ps : fire->object().getComponentsInChildren<eng::ParticleSystem>()) {
    ps->stop();
    // Only emitters that still have particles count. With lifetimes of 0.4 and 1.2 s and both
    // still showing, the flame is kept for 1.2 s.
    if (ps->particleCount() > 0) longest = std::max(longest, ps->startLifetime.max);
  }
  // With no particles left there is nothing to fade, so the fire stays attached to the weapon.
  if (longest <= 0.0f) return;
  fire->object().setParent(nullptr, true);
  world().destroy(&fire->object(), longest);
}

void FlameThrower::setGlow(float added) {
  eng::Light* l = light_.get();
  // Once the light is gone there is nothing to take back, so the recorded share is forgotten.
  if (l == nullptr) {
    glowAdded_ = 0.0f;
    return;
  }
  // Only the difference from the last share is applied. Going from 0.5 to 0.8 adds 0.3, and a
  // later 0 takes off 0.8, which keeps changes made to the light by others.
  l->intensity += added - glowAdded_;
  glowAdded_ = added;
}

void FlameThrower::onDisable() {
  // Taken away while held (the level ends, the run is lost): the hold ends with it.
  if (!isFlame) return;
  isFlame = false;
  if (LevelState* level = levelState(world())) level->isWeaponPicked = false;
  // The light belongs to the scene and outlasts the weapon, so the added glow has to be taken off
  // here too.
  setGlow(0.0f);
}

void FlameThrower::reflect(eng::FieldVisitor& v) {
  eng::field(v, "xClamp", xClamp);
  eng::field(v, "yClamp", yClamp);
  eng::field(v, "fireEffect", fireEffect);
  eng::field(v, "flameCollider", flameCollider);
  eng::field(v, "flameDirection", flameDirection);
  eng::field(v, "flameSound", flameSound);
  eng::field(v, "igniteClip", igniteClip);
  eng::field(v, "glowBoost", glowBoost);
}

}  // namespace game
