/*
 * Flies a bullet or knife from its launch to its removal. Fire gives the impulse, start looks up
 * the level's roles and the weapon to credit, update runs down the shared cooldown and steers a
 * knife, and onCollisionEnter deals the damage and schedules the end. The cooldown lives in
 * LevelState, so projectiles in flight at the same time affect when the next one may break a bone.
 */
#include "game/weapons/BulleteAndKnife.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

constexpr float kLifetime = 4.0f;
// How long a projectile stays after its contact: a mini player, anything else, a knife.
constexpr float kAfterMiniPlayer = 0.001f;
constexpr float kAfterHit = 0.05f;
constexpr float kAfterStick = 0.5f;
constexpr float kShake = 0.1f;
constexpr float kMiniPlayerKick = 70.0f;
constexpr float kRadToDeg = 57.29578f;

eng::Object& rootOf(eng::Object& o) {
  eng::Object* r = &o;
  while (r->parent() != nullptr) r = r->parent();
  return *r;
}

}  // namespace

void BulleteAndKnife::Fire(eng::Vec3 direction) {
  if (auto* rb = object().getComponent<eng::Rigidbody>())
    rb->addForce(direction * speed, eng::ForceMode::Impulse);
}

void BulleteAndKnife::start() {
  gm = roleSlot<ControlledCharacter>(world());
  reactions = roleSlot<HitReactions>(world());
  // It flies from the weapon selected now: the gun it left, the knives thrown.
  const WeaponCatalogue* weapons = WeaponCatalogue::of(world());
  const WeaponDef* def = weapons ? weapons->def(weapons->selectedWeaponeId) : nullptr;
  // Without a catalogue entry the credit falls back on the kind of projectile.
  firedBy_ = def ? def->name : isKnife ? "Knife" : "Gun";
  world().destroy(&object(), kLifetime);
}

void BulleteAndKnife::update() {
  // Each live projectile subtracts the frame time, so three in the air wear a 5 s cooldown down in
  // about 1.7 s.
  if (LevelState* level = levelState(world())) level->fallPlayerTime -= world().time().deltaTime;
  if (!isKnife || !gm.get()) return;
  const Player* player = gm.get()->getPlayer();
  eng::Transform* target = player ? player->getNearestPoint(transform().position()) : nullptr;
  if (target == nullptr) return;
  const eng::Vec3 d = target->position() - transform().position();
  // The angle turns the knife's local x axis toward the bone: a target straight above gives 90
  // degrees, one to the left 180.
  transform().setEulerAngles({0.0f, 0.0f, std::atan2(d.y, d.x) * kRadToDeg});
}

void BulleteAndKnife::onCollisionEnter(const eng::Collision& c) {
  if (c.object == nullptr) return;
  float after = kAfterHit;
  eng::Object& root = rootOf(*c.object);
  if (root.name() == "MiniPlayer") {
    if (auto* mini = root.getComponentInChildren<MiniRagdollPlayer>(true))
      mini->struckByWeapon(kMiniPlayerKick);
    after = kAfterMiniPlayer;
  } else {
    const ControlledCharacter* host = gm.get();
    if (HitReactions* r = reactions.get()) r->ShakeCamera(kShake);
    LevelState* level = levelState(world());
    eng::Object* bone = c.object->find("bone");
    // A break needs an active "bone" child on the object hit and a cooldown strictly below zero.
    // Otherwise the hit still shakes the camera and uses up the projectile.
    if (bone && bone->activeSelf() && level && level->fallPlayerTime < 0.0f && host && c.collider) {
      if (Player* player = host->getPlayer()) {
        level->isbreakByWeapon = true;
        player->setPuppetState(eng::PuppetMaster::kDead);
        // The striker must exist before CollideBone runs, so that the break is credited to this
        // weapon.
        const BoneTally::Striker striker(world(), firedBy_);
        player->CollideBone(*c.collider, transform().position(), "default");
        level->fallPlayerTime = boneHitCooldown;
      }
    }
    if (isKnife) {
      // The knife stops being moved by physics and loses its collider before it is attached, so it
      // rides along with what it hit and makes no further contacts.
      if (auto* rb = object().getComponent<eng::Rigidbody>()) rb->isKinematic = true;
      if (auto* col = object().getComponent<eng::Collider>()) col->setEnabled(false);
      object().setParent(c.object, true);
      after = kAfterStick;
    }
  }
  world().destroy(&object(), after);
}

void BulleteAndKnife::reflect(eng::FieldVisitor& v) {
  eng::field(v, "speed", speed);
  eng::field(v, "isKnife", isKnife);
  eng::field(v, "boneHitCooldown", boneHitCooldown);
}

}  // namespace game
