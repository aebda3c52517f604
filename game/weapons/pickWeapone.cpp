#include "game/weapons/pickWeapone.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/haptics.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

namespace {

// The grip and the weapon go on this layer while held.
constexpr int kHeldLayer = 11;
constexpr float kMiniPlayerGate = 0.2f;
constexpr float kMiniPlayerKick = 400.0f;
constexpr float kShake = 0.5f;
constexpr float kHitFlash = 0.2f;
constexpr float kSpineKick = 700.0f;
constexpr float kTrailDelay = 1.0f;
// The fastest a held weapon turns, radians a second: a hard swing, not a propeller.
constexpr float kHeldSpin = 15.0f;

eng::Object& rootOf(eng::Object& o) {
  eng::Object* r = &o;
  while (r->parent() != nullptr) r = r->parent();
  return *r;
}

}  // namespace

void pickWeapone::start() {
  gmManager = roleSlot<ControlledCharacter>(world());
  reactions = roleSlot<HitReactions>(world());
  // The scene has one bone dragger, which swings the weapon once it is grabbed.
  dragger_ = eng::Ref<BoneDragger>(world().findObjectOfType<BoneDragger>(true));
}

void pickWeapone::update() {
  eng::Input* input = world().get<eng::Input>();
  if (input == nullptr) return;
  if (isPickWeapon) {
    if (input->pointerReleased()) {
      if (LevelState* level = levelState(world())) level->isWeaponPicked = false;
      if (pickPoint) world().destroy(pickPoint.get());
      if (auto* own = object().getComponent<eng::Rigidbody>()) own->maxAngularVelocity = spinLimit_;
    }
    return;
  }
  // Waiting, it takes the press of the next touch that is play's.
  const WeaponCatalogue* weapons = WeaponCatalogue::of(world());
  if (gmManager.get() == nullptr || weapons == nullptr || !weapons->currentWeapone ||
      !input->pointerPressed())
    return;
  if (InterfaceGate* gate = InterfaceGate::of(world());
      gate && !gate->take(InterfaceGate::Taker::Weapon))
    return;
  PickWeapon();
  if (LevelState* level = levelState(world())) level->isWeaponPicked = true;
}

void pickWeapone::PickWeapon() {
  Player* player = gmManager.get() ? gmManager.get()->getPlayer() : nullptr;
  if (player) {
    player->disableTutorial();
    player->DisableAiming();
  }
  const int weaponLayer = world().layerFromName("Weapon");
  if (weaponLayer >= 0) object().setLayer(weaponLayer);
  for (eng::Object* child : object().children()) {
    if (auto* trail = child->getComponent<eng::TrailRenderer>()) trail->emitting = false;
    child->setActive(false);
  }

  // The grip is taken where it lies; the dragger then carries it to the finger at its
  // bounded speed, inside the room (no jump to the finger, or past it).
  eng::Vec3 target = pickPoint ? pickPoint->transform().position() : transform().position();
  if (player && player->spine) target.z = player->spine->transform().position().z;
  if (const LevelState* level = levelState(world())) target = level->insideRoom(target, 0.0f);
  BoneDragger* d = dragger_.get();
  if (pickPoint) pickPoint->transform().setPosition(target);
  if (d) d->transform().setPosition(target);

  eng::Rigidbody* body = nullptr;
  if (isPickFromPoint && pickPoint) {
    pickPoint->setLayer(kHeldLayer);
    object().setLayer(kHeldLayer);
    for (eng::Object* child : pickPoint->children()) child->setLayer(kHeldLayer);
    body = pickPoint->getComponent<eng::Rigidbody>();
  } else {
    body = object().getComponent<eng::Rigidbody>();
  }
  if (auto* own = object().getComponent<eng::Rigidbody>()) {
    own->wakeUp();
    spinLimit_ = own->maxAngularVelocity;
    own->maxAngularVelocity = std::min(spinLimit_, kHeldSpin);
  }
  if (d)
    d->setConnectedRigidbody(body, pickPoint ? pickPoint->transform().position() : target,
                             object().getComponent<eng::Rigidbody>());
  isPickWeapon = true;

  for (eng::Object* child : object().children()) {
    child->setActive(true);
    if (child->getComponent<eng::TrailRenderer>()) startRoutine(trailBackOn(child));
  }
}

// The grip follows the dragger at its bounded speed; the weapon hanging on the grip may
// whip round it faster (a swing through the body, a hit): it is held to the same bound.
void pickWeapone::fixedUpdate() {
  if (!isPickWeapon || !pickPoint) return;
  auto* own = object().getComponent<eng::Rigidbody>();
  if (own == nullptr || own->isKinematic) return;
  const eng::Vec3 v = own->velocity();
  const float speed = glm::length(v);
  if (speed > BoneDragger::kMaxFollowSpeed)
    own->setVelocity(v * (BoneDragger::kMaxFollowSpeed / speed));
}

eng::Routine pickWeapone::trailBackOn(eng::Ref<eng::Object> child) {
  co_await eng::wait(kTrailDelay);
  // The child may be destroyed during the wait, so the reference is tested again before use.
  if (child)
    if (auto* trail = child->getComponent<eng::TrailRenderer>()) trail->emitting = true;
}

void pickWeapone::onCollisionEnter(const eng::Collision& c) {
  const ControlledCharacter* gm = gmManager.get();
  BoneDragger* d = dragger_.get();
  if (gm == nullptr || d == nullptr || !d->isDragging() || c.object == nullptr) return;

  eng::Object& root = rootOf(*c.object);
  if (root.name() == "MiniPlayer" && isMiniPlayerDead) {
    isMiniPlayerDead = false;
    invoke("enableMiniplayerDeath", kMiniPlayerGate);
    if (auto* mini = root.getComponentInChildren<MiniRagdollPlayer>(true))
      mini->struckByWeapon(kMiniPlayerKick);
  }
  eng::Object* bone = c.object->find("bone");
  Player* player = gm->getPlayer();
  if (bone == nullptr || !bone->activeSelf() || player == nullptr || c.collider == nullptr) return;
  if (HitReactions* r = reactions.get()) r->ShakeCamera(kShake);
  if (auto* haptics = world().get<eng::Haptics>()) haptics->lightImpact();
  // Every hit is felt; only one a cooldown breaks, or a cheap weapon swung without pause
  // would out-break the dear ones.
  const double now = world().time().time;
  if (now >= nextBreakAt_) {
    nextBreakAt_ = now + boneHitCooldown;
    if (LevelState* level = levelState(world())) level->isbreakByWeapon = true;
    player->getWeaponImpact(kHitFlash);
    // The weapon swung is the one selected.
    const WeaponCatalogue* weapons = WeaponCatalogue::of(world());
    const WeaponDef* def = weapons ? weapons->def(weapons->selectedWeaponeId) : nullptr;
    const BoneTally::Striker striker(world(), def ? def->name : "Melee");
    player->CollideBone(*c.collider, transform().position(), "default");
  }
  if (player->puppetState() == eng::PuppetMaster::kAlive) {
    player->setPuppetState(eng::PuppetMaster::kDead);
    if (player->spine)
      if (auto* rb = player->spine->getComponent<eng::Rigidbody>())
        rb->addForce(eng::Vec3(0.0f, kSpineKick, 0.0f), eng::ForceMode::Impulse);
  }
}

void pickWeapone::reflect(eng::FieldVisitor& v) {
  eng::field(v, "pickPoint", pickPoint);
  eng::field(v, "isPickFromPoint", isPickFromPoint);
  eng::field(v, "boneHitCooldown", boneHitCooldown);
}

// The invoke in onCollisionEnter finds its method by name, so the entry must stay in step with
// that string; otherwise the gate would stay closed after the first mini player hit.
const eng::MethodTable* pickWeapone::methods() const {
  static const eng::MethodTable table = {ENG_METHOD(pickWeapone, enableMiniplayerDeath)};
  return &table;
}

}  // namespace game
