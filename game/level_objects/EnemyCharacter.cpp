/*
 * Watches the controlled character's spine each frame and, once it is near and above, runs one
 * timed strike as a coroutine. isAttaking is the lock between the two: update sets it before
 * starting the routine, and it is cleared either by the routine's early exit or by the turn-back
 * tween, which finishes after the coroutine has ended. The parent object does the turning, so the
 * strike needs one.
 */
#include "game/level_objects/EnemyCharacter.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "engine/puppet/animator.h"
#include "engine/puppet/puppet.h"
#include "engine/tween/tween.h"
#include "game/level_objects/level_looks.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/roles.h"

namespace game {

namespace {

constexpr float kTurnSeconds = 0.1f;
constexpr float kWindUpSeconds = 0.5f;
constexpr float kTurnBackDelay = 0.5f;
constexpr float kTurnBackSeconds = 0.5f;
constexpr float kSettleSeconds = 0.5f;
constexpr float kFaceFrontSeconds = 0.2f;

}  // namespace

void EnemyCharacter::reflect(eng::FieldVisitor& v) {
  eng::field(v, "anim", anim);
  eng::field(v, "isAttaking", isAttaking);
}

// Between the two edges the spine's own side decides: an enemy at 0.4 with the spine at 0.2 gives
// side +1, and a spine at exactly 0 gives -1.
EnemyCharacter::Blow EnemyCharacter::blowFor(float enemyX, float spineX) {
  if (enemyX < -kSideX) return {1.0f, kFaceRight};
  if (enemyX > kSideX) return {-1.0f, kFaceLeft};
  if (spineX > 0.0f) return {1.0f, kFaceLeft};
  return {-1.0f, kFaceRight};
}

Player* EnemyCharacter::target() const {
  const ControlledCharacter* host = role<ControlledCharacter>(world());
  return host ? host->getPlayer() : nullptr;
}

void EnemyCharacter::update() {
  if (isAttaking) return;
  Player* player = target();
  if (player == nullptr || !player->spine) return;
  const eng::Vec3 spine = player->spine->transform().position();
  const eng::Vec3 here = transform().position();
  // Distance counts all axes: a spine 1.0 above and 0.5 aside is about 1.12 away, within reach.
  if (glm::distance(spine, here) > kReach || here.y >= spine.y) return;
  isAttaking = true;
  startRoutine(Attack());
}

eng::Routine EnemyCharacter::Attack() {
  Player* player = target();
  auto* tweens = world().get<eng::TweenSystem>();
  eng::Object* parent = object().parent();
  // update has already set the lock, so bailing out must clear it or this enemy would never strike
  // again.
  if (player == nullptr || !player->spine || tweens == nullptr || parent == nullptr) {
    isAttaking = false;
    co_return;
  }
  // Held as a Ref because the character can go away during the wait; it is tested again before the
  // blow.
  eng::Ref<Player> victim(player);
  if (player->puppetState() == eng::PuppetMaster::kAlive)
    player->setPuppetState(eng::PuppetMaster::kDead);

  // Side and impulse are fixed before the wait, so later movement of the spine does not change
  // them. Side +1 gives (600, 600, 0).
  const Blow blow = blowFor(transform().position().x, player->spine->transform().position().x);
  const eng::Vec3 impulse =
      (eng::Vec3(blow.side, 0.0f, 0.0f) + eng::Vec3(0.0f, 1.0f, 0.0f)) * kBlow;
  eng::Ref<eng::Animator> animator = anim;
  tweens->rotate(parent->transform(), eng::Vec3(0.0f, blow.angle, 0.0f), kTurnSeconds)
      .onComplete([animator] {
        if (animator) animator->setTrigger("attack");
      });

  co_await eng::wait(kWindUpSeconds);
  if (animator) animator->setTrigger("strike");  // the club comes down with the blow

  if (LevelLooks* host = role<LevelLooks>(world()))
    host->PlayBodySlam(parent->transform().position(), eng::Vec3(1.0f),
                       glm::quat(glm::radians(eng::Vec3(-90.0f, 0.0f, 0.0f))));
  if (victim && victim->spine)
    if (auto* rb = victim->spine->getComponent<eng::Rigidbody>())
      rb->addForce(impulse, eng::ForceMode::Impulse);
  if (victim) {
    const BoneTally::Striker striker(world(), "Enemy");
    victim->DisableBonesByLength(1, "");
  }
  eng::logLine("Enemy: struck towards {}", blow.side > 0.0f ? "+x" : "-x");

  // The tween outlives this routine, hence the Ref. With 0.5 s wind-up, 0.5 s delay and 0.5 s
  // turn, the next attack can start about 1.5 s after this one began.
  eng::Ref<EnemyCharacter> self(this);
  tweens->rotate(parent->transform(), eng::Vec3(0.0f), kTurnBackSeconds)
      .setDelay(kTurnBackDelay)
      .onComplete([self, tweens] {
        if (!self) return;
        self->isAttaking = false;
        tweens->moveLocal(self->transform(), eng::Vec3(0.0f), kSettleSeconds);
        tweens->rotateLocal(self->transform(), eng::Vec3(0.0f, 180.0f, 0.0f), kFaceFrontSeconds);
      });
}

}  // namespace game
