#include "game/level_objects/Obstacle.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/ragdoll_host.h"
#include "game/services/level_state.h"

namespace game {

namespace {

// The ragdoll a joint belongs to: the nearest Player above it.
Player* ragdollOf(eng::Object& joint) {
  for (eng::Object* o = &joint; o != nullptr; o = o->parent())
    if (auto* player = o->getComponent<Player>()) return player;
  return nullptr;
}

}  // namespace

void Obstacle::reflect(eng::FieldVisitor& v) {
  eng::field(v, "obstacleCollider", obstacleCollider);
  eng::field(v, "breakBy", breakBy);
  eng::field(v, "isDisableCollider", isDisableCollider);
}

const eng::MethodTable* Obstacle::methods() const {
  static const eng::MethodTable t = {ENG_METHOD(Obstacle, EnableColliderAgain)};
  return &t;
}

void Obstacle::EnableColliderAgain() {
  if (obstacleCollider) obstacleCollider->setEnabled(true);
}

void Obstacle::onCollisionEnter(const eng::Collision& collision) {
  const LevelState* level = levelState(world());
  if (!level || !level->gameStarted) return;
  // The other side can be gone already (an exit-like event of a destroyed collider).
  if (collision.object == nullptr || collision.collider == nullptr) return;
  RagdollHost* host = ragdollHost(world());
  if (host) host->ShakeCamera(kShakeSeconds);

  eng::Object* other = collision.object;
  if (eng::Object* root = other->root(); root != nullptr && root->name() == "MiniPlayer")
    if (auto* mini = root->getComponent<MiniRagdollPlayer>()) mini->death();

  Player* player = host ? host->getPlayer() : ragdollOf(*other);
  eng::Object* bone = other->find("bone");
  if (player != nullptr && bone != nullptr && bone->activeSelf()) {
    if (LevelState* shared = levelState(world())) shared->isbreakByWeapon = false;
    const eng::Vec3 here = transform().position();
    if (player->puppetState() == eng::PuppetMaster::kAlive) {
      player->setPuppetState(eng::PuppetMaster::kDead);
      if (player->spine)
        if (auto* rb = player->spine->getComponent<eng::Rigidbody>())
          rb->addForce((here - other->transform().position()) * kKnockImpulse,
                       eng::ForceMode::Impulse);
    }
    player->CollideBone(*collision.collider, here, breakBy);
  }

  if (obstacleCollider && isDisableCollider) {
    obstacleCollider->setEnabled(false);
    invoke("EnableColliderAgain", kRearmSeconds);
  }
}

}  // namespace game
