/*
 * Turns physics contacts into bone breaks. onCollisionEnter passes each contact through
 * stillLying, which keeps touching_ up to date and filters out resting bodies; what remains goes
 * on to the mini player or to the character's joint. The handler ends by switching the collider
 * off, and the delayed EnableColliderAgain switches it on and notes in rearmStep_ which physics
 * step to distrust. onCollisionExit feeds the same filter with departure times.
 */
#include "game/level_objects/Obstacle.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/level_state.h"
#include "game/services/roles.h"

namespace game {

namespace {

// The ragdoll a joint belongs to: the nearest Player above it.
Player* ragdollOf(eng::Object& joint) {
  for (eng::Object* o = &joint; o != nullptr; o = o->parent())
    if (auto* player = o->getComponent<Player>()) return player;
  return nullptr;
}

// Tests the object and its ancestors, so a collider nested under a loose piece counts as one too.
bool isLoosePiece(const eng::Object& o) {
  for (const eng::Object* p = &o; p != nullptr; p = p->parent())
    if (p->name() == Obstacle::kLoosePiece) return true;
  return false;
}

}  // namespace

void Obstacle::reflect(eng::FieldVisitor& v) {
  eng::field(v, "obstacleCollider", obstacleCollider);
  eng::field(v, "breakBy", breakBy);
  eng::field(v, "isDisableCollider", isDisableCollider);
  eng::field(v, "hazard", hazard);
}

const eng::MethodTable* Obstacle::methods() const {
  // invoke schedules the re-arm by this name, so the string there and the method here must stay
  // the same.
  static const eng::MethodTable t = {ENG_METHOD(Obstacle, EnableColliderAgain)};
  return &t;
}

void Obstacle::EnableColliderAgain() {
  if (obstacleCollider) obstacleCollider->setEnabled(true);
  // Contacts made by switching on arrive in the following step: re-armed at step 500, those of
  // step 501 are suspect.
  if (const auto* physics = world().get<eng::Physics>()) rearmStep_ = physics->stepCount() + 1;
}

std::string Obstacle::hazardName() const {
  if (!hazard.empty()) return hazard;
  // A kind of "default" counts as none and falls through to the object's name.
  if (!breakBy.empty() && breakBy != "default") return BoneTally::hazardOfKind(breakBy);
  return BoneTally::displayName(object().name());
}

Obstacle::Touch* Obstacle::touchOf(const eng::Collider* c) {
  for (Touch& t : touching_)
    if (t.collider.get() == c) return &t;
  return nullptr;
}

void Obstacle::onCollisionExit(const eng::Collision& collision) {
  if (collision.collider == nullptr) return;
  if (Touch* t = touchOf(collision.collider)) t->leftAt = world().time().time;
}

bool Obstacle::stillLying(const eng::Collision& collision) {
  const double now = world().time().time;
  // Pruning comes before the lookup, since erasing moves entries and a stale one would pass as
  // known. A collider that left at 10.0 s is dropped once the time passes 10.5 s; one still
  // touching has -1 and stays.
  std::erase_if(touching_, [now](const Touch& t) {
    return !t.collider || (t.leftAt >= 0.0 && now - t.leftAt > kLyingSeconds);
  });
  Touch* t = touchOf(collision.collider);
  const bool known = t != nullptr;
  if (known)
    t->leftAt = -1.0;
  else
    touching_.push_back({eng::Ref<eng::Collider>(collision.collider), -1.0});
  // Switching the collider on again starts a contact with whatever came to rest on the
  // obstacle while it was off; a body rocking on it touches it afresh too. Neither is
  // an impact.
  const auto* physics = world().get<eng::Physics>();
  const bool rearming = physics != nullptr && physics->stepCount() == rearmStep_;
  // Both conditions are needed: a known body landing at 3 m/s is an impact, and so is a new one at
  // 0.4 m/s outside the re-arm step.
  return (known || rearming) && glm::length(collision.relativeVelocity) < kImpactSpeed;
}

void Obstacle::onCollisionEnter(const eng::Collision& collision) {
  // The other side can be gone already (an exit-like event of a destroyed collider).
  if (collision.object == nullptr || collision.collider == nullptr) return;
  // Runs before the game-started check so that bodies resting here before the run are already
  // recorded.
  if (stillLying(collision)) return;
  const LevelState* level = levelState(world());
  if (!level || !level->gameStarted) return;
  const ControlledCharacter* host = role<ControlledCharacter>(world());
  // A loose piece knocks about for a while after its bone broke: no hit worth a shake.
  if (HitReactions* r = role<HitReactions>(world()); r && !isLoosePiece(*collision.object))
    r->ShakeCamera(kShakeSeconds);

  eng::Object* other = collision.object;
  if (eng::Object* root = other->root(); root != nullptr && root->name() == "MiniPlayer")
    if (auto* mini = root->getComponent<MiniRagdollPlayer>()) mini->death();

  Player* player = host ? host->getPlayer() : ragdollOf(*other);
  eng::Object* bone = other->find("bone");
  // An inactive "bone" takes no knock and no break, but the contact still disarms the obstacle
  // below.
  if (player != nullptr && bone != nullptr && bone->activeSelf()) {
    if (LevelState* shared = levelState(world())) shared->isbreakByWeapon = false;
    const eng::Vec3 here = transform().position();
    if (player->puppetState() == eng::PuppetMaster::kAlive) {
      player->setPuppetState(eng::PuppetMaster::kDead);
      // The pull grows with distance: a joint 0.5 above the obstacle gives the spine 100 N*s
      // downwards.
      if (player->spine)
        if (auto* rb = player->spine->getComponent<eng::Rigidbody>())
          rb->addForce((here - other->transform().position()) * kKnockImpulse,
                       eng::ForceMode::Impulse);
    }
    // Must exist before CollideBone runs, so that the break is put down to this hazard.
    const BoneTally::Striker striker(world(), hazardName());
    player->CollideBone(*collision.collider, here, breakBy);
  }

  if (obstacleCollider && isDisableCollider) {
    obstacleCollider->setEnabled(false);
    invoke("EnableColliderAgain", kRearmSeconds);
  }
}

}  // namespace game
