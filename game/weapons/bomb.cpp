/*
 * Turns a landing into a single timed blast. start() builds groundMask_ from the layer names,
 * update() polls a downward ray against it, and the first hit sets isExploadBomb and, for a kind
 * with a fuse, hands over to explode(), a coroutine that waits it out. The blast then runs in one
 * go: pushColumn() shoves loose bodies and kills mini players, bones break, and the character is
 * knocked down. Bombs influence each other through the level's thrownBreakReadyAt, which spaces
 * out bone breaks.
 */
#include "game/weapons/bomb.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/puppet/puppet.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"
#include "game/weapons/explosion_effects.h"

namespace game {

namespace {

// The landing ray starts this far above the bomb and reaches this far down.
constexpr float kLandingLift = 0.2f;
// Counted from the lifted start, so ground is found down to 0.8 below the bomb's origin.
constexpr float kLandingReach = 1.0f;
// The blast sweeps a sphere this wide straight up from the bomb, without end.
constexpr float kSweepRadius = 10.0f;
// Knock-back impulse on the spine: this much up, and this much per unit of horizontal
// distance away from the blast.
constexpr float kKnockBack = 700.0f;
constexpr float kFlashSeconds = 1.0f;
constexpr float kShakeSeconds = 0.5f;
constexpr float kRemoveSeconds = 1.0f;

bool taggedPlayer(const eng::RaycastHit& hit) {
  if (hit.object() && hit.object()->tag() == "Player") return true;
  return hit.rigidbody && hit.rigidbody->object().tag() == "Player";
}

}  // namespace

// Zero and negative differ: 0 still starts the routine, while -1 leaves the bomb landed but never
// exploding.
float bomb::fuseFor(int kind) {
  switch (kind) {
    case kGrenade:
      return 0.5f;
    case kNuke:
      return 0.0f;
    case kMolotov:
      return 0.1f;
    default:
      return -1.0f;
  }
}

float bomb::breakRangeFor(int kind) {
  return kind == kGrenade ? 2.0f : 4.0f;
}

float bomb::breakRange() const {
  return breakDistance > 0.0f ? breakDistance : breakRangeFor(bombIndex);
}

void bomb::start() {
  gmManager = roleSlot<ControlledCharacter>(world());
  reactions = roleSlot<HitReactions>(world());
  // Layer 3 adds 8 to the mask, for instance. If no name is known the mask stays 0 and update()
  // returns at once.
  groundMask_ = 0;
  for (const std::string& name : detectCollisionLayer) {
    const int layer = world().layerFromName(name);
    if (layer < 0) {
      eng::logLine("bomb '{}': detectCollisionLayer names an unknown layer '{}'", object().name(),
                   name);
      continue;
    }
    groundMask_ |= eng::LayerMask(1u) << layer;
  }
}

void bomb::update() {
  if (isExploadBomb || groundMask_ == 0) return;
  const LevelState* level = levelState(world());
  if (!level || !level->gameStarted) return;
  const eng::Physics* physics = world().get<eng::Physics>();
  if (!physics) return;
  eng::RaycastHit hit;
  if (!physics->raycast(transform().position() + eng::Vec3(0.0f, kLandingLift, 0.0f),
                        eng::Vec3(0.0f, -1.0f, 0.0f), kLandingReach, groundMask_, hit))
    return;
  eng::logLine("#Bomb:{}", hit.object() ? hit.object()->name() : std::string());
  // Set before the routine starts, since update() keeps running through the fuse and would start
  // another blast each frame.
  isExploadBomb = true;
  const float fuse = fuseFor(bombIndex);
  if (fuse >= 0.0f) startRoutine(explode(fuse));
}

// The sweep has no upper end but the push fades out at explossionRadius: with the default 10, a
// loose body 15 above is hit yet not moved, while a mini player there still dies.
void bomb::pushColumn(eng::Vec3 centre) {
  const eng::Physics* physics = world().get<eng::Physics>();
  if (!physics) return;
  const std::vector<eng::RaycastHit> hits = physics->sphereCastAll(
      centre, kSweepRadius, eng::Vec3(0.0f, 1.0f, 0.0f), eng::kMaxQueryDistance);
  // A body built of several colliders is touched once per collider, but it is one body
  // and takes one push: how it was assembled must not make it fly further.
  std::vector<const eng::Rigidbody*> pushed;
  for (const eng::RaycastHit& hit : hits) {
    if (!hit.collider) continue;
    // Leaves out the bomb itself and the character, whom explode() knocks back with its own
    // impulse.
    if (hit.rigidbody && &hit.rigidbody->object() != &object() && !taggedPlayer(hit) &&
        std::find(pushed.begin(), pushed.end(), hit.rigidbody) == pushed.end()) {
      pushed.push_back(hit.rigidbody);
      hit.rigidbody->addExplosionForce(explosionForce, centre, explossionRadius, 0.0f,
                                       eng::ForceMode::Force);
    }
    if (auto* mini = hit.collider->object().root()->getComponent<MiniRagdollPlayer>()) {
      // Each of its colliders in the sweep is a hit of its own, while it lives.
      const bool alive = mini->object().activeInHierarchy();
      // Set before death() so the flag is in place when it runs, and set on inactive ones too.
      mini->isDestroyable = true;
      if (alive) mini->death();
    }
  }
}

eng::Routine bomb::explode(float fuse) {
  co_await eng::wait(fuse);
  if (auto* body = object().getComponent<eng::Rigidbody>()) {
    body->isKinematic = true;
    body->setVelocity(eng::Vec3(0.0f));
  }
  // Read after the fuse, so the blast is where the bomb has moved to by then, not where it landed.
  const eng::Vec3 p = transform().position();
  pushColumn(p);
  if (eng::Object* model = object().find("bombModel")) model->setActive(false);

  const ControlledCharacter* host = gmManager.get();
  ExplosionEffects* effects = role<ExplosionEffects>(world());
  Player* player = host ? host->getPlayer() : nullptr;
  const eng::Object* spine = player ? player->spine.get() : nullptr;
  LevelState* level = levelState(world());
  // A true value implies a spine and so a player, which is why the switch below calls player
  // untested.
  bool breaks = spine && glm::distance(p, spine->transform().position()) < breakRange();
  // With a cooldown of 0.5, a break at 10.0 blocks this bomb's like until 10.5; a blast at 10.3
  // breaks nothing and does not extend the wait. A cooldown of zero neither reads nor writes the
  // shared time.
  if (breaks && breakCooldown > 0.0f && level) {
    const double now = world().time().time;
    breaks = now >= level->thrownBreakReadyAt;
    if (breaks) level->thrownBreakReadyAt = now + breakCooldown;
  }
  {
    // A thrown weapon or a power's bomb, by its template's name ("Grenade", "AtomicBomb").
    const BoneTally::Striker striker(world(), BoneTally::displayName(object().name()));
    switch (bombIndex) {
      case kMolotov:
        if (effects) {
          effects->MolotovExplossion(p);
          effects->PlayMolotovFire(p);
        }
        if (breaks) {
          if (level) level->isbreakByWeapon = true;
          player->DisableBonesByLength(boneBreakCount, "");
        }
        break;
      case kNuke:
        if (effects) {
          effects->NukeExplossionFire(p);
          effects->PlayMolotovFire(p);
        }
        if (breaks) player->DisableBonesByLength(boneBreakCount, "");
        break;
      default:  // kGrenade: the others never start this routine
        if (effects) effects->GranedExplossionFire(p);
        if (breaks) player->DisableBonesByLength(boneBreakCount, "fire");
        break;
    }
  }

  if (player) {
    // Not tied to the break range: the spine is kicked at any distance, but only while the puppet
    // is alive. A spine 0.5 further along x than the blast gets 350 sideways and 700 up.
    if (player->puppetState() == eng::PuppetMaster::kAlive && spine) {
      player->setPuppetState(eng::PuppetMaster::kDead);
      if (auto* body = spine->getComponent<eng::Rigidbody>())
        body->addForce(
            eng::Vec3((spine->transform().position().x - p.x) * kKnockBack, kKnockBack, 0.0f),
            eng::ForceMode::Impulse);
    }
    player->getWeaponImpact(kFlashSeconds);
  }
  if (HitReactions* r = reactions.get()) r->ShakeCamera(kShakeSeconds);
  // The object outlasts its hidden model by this delay; isExploadBomb stays set, so it cannot land
  // again meanwhile.
  world().destroy(&object(), kRemoveSeconds);
}

void bomb::reflect(eng::FieldVisitor& v) {
  eng::field(v, "explosionForce", explosionForce);
  eng::field(v, "explossionRadius", explossionRadius);
  eng::field(v, "bombIndex", bombIndex);
  eng::field(v, "boneBreakCount", boneBreakCount);
  eng::field(v, "breakDistance", breakDistance);
  eng::field(v, "breakCooldown", breakCooldown);
  eng::field(v, "detectCollisionLayer", detectCollisionLayer);
}

}  // namespace game
