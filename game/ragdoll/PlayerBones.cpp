// Player: bone impacts and damage, hiding skin pieces and the loose pieces of broken
// bones; and gameManager's impact effects (blood and the body-slam burst).
#include <algorithm>
#include <string>

#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "engine/platform/random.h"
#include "engine/render/render_tweens.h"
#include "engine/tween/tween.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/ragdoll/boneScript.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/level_state.h"
#include "game/settings/Settings.h"

namespace game {

namespace {

// More than there are bones: a multiplier-level contact after a gate breaks every one left.
constexpr int kBreakAll = 12;
// Seconds before the next counted hit may break bones, and the next bonus-hit contact
// may spawn diamonds.
constexpr float kSecondImpactSeconds = 1.0f;
constexpr float kDiamondRearmSeconds = 0.3f;
// Diamonds per bonus-hit spawn: a whole-number draw from 5 to 6.
constexpr int kDiamondsMin = 5;
constexpr int kDiamondsEnd = 7;
// Each way of the red flash a hit plays.
constexpr float kHitFlashSeconds = 0.2f;
// Boss levels: 3 or 4 mini players burst out of a broken bone, with this much random
// spread (velocity units) on top of the spine's velocity.
constexpr int kMiniPlayersMin = 3;
constexpr int kMiniPlayersEnd = 5;
constexpr float kMiniSpread = 30.0f;
// A gate's burst: each copy gets this much upward (a range) and sideways (either way)
// velocity on top of the spine's.
constexpr float kBurstUpMin = 80.0f;
constexpr float kBurstUpMax = 100.0f;
constexpr float kBurstSide = 150.0f;
// See-through flashes of an electric break.
constexpr int kElectrocuteFlashes = 3;

const eng::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const eng::Color kWhite{1.0f};

eng::Rigidbody* bodyOf(const eng::Object* o) {
  return o ? o->getComponent<eng::Rigidbody>() : nullptr;
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------

void Player::showBreak(const std::string& boneName, const std::string& breakBy) {
  if (ControlledCharacter* h = host())
    if (SkeletonBreakLogic* view = h->activeSkeletonView()) view->RendereBreakBone(boneName);
  Player* active = controlled();
  if (!active) return;
  active->DisableBoneRenderer(boneName);
  active->spawnDumyBone(boneName, breakBy);
}

void Player::impactEffects(const eng::Collider& hit, eng::Vec3 attackerPos) {
  const eng::Vec3 p = hit.transform().position();
  const eng::Vec3 towards = attackerPos - p;
  // A hit from exactly the collider's centre has no direction; face the camera then.
  const eng::Quat rot = glm::length(towards) > 1e-5f ? eng::lookRotation(glm::normalize(towards))
                                                     : eng::quatIdentity();
  if (HitReactions* r = reactions()) r->PlayCartoonyAndBodySlam(p, rot, bloodColor);
  if (auto* haptics = world().get<eng::Haptics>()) haptics->lightImpact();
}

bool Player::isBroken(const std::string& boneName) const {
  return std::find(alreadyBreaked.begin(), alreadyBreaked.end(), boneName) != alreadyBreaked.end();
}

// ---- Hits -----------------------------------------------------------------------------------

void Player::CollideBone(const eng::Collision& collision, eng::Vec3 attackerPos,
                         const std::string& breakBy) {
  if (collision.collider) CollideBone(*collision.collider, attackerPos, breakBy);
}

void Player::CollideBone(eng::Collider& hit, eng::Vec3 attackerPos, const std::string& breakBy) {
  LevelState* level = levelState(world());
  if (!level) return;
  ControlledCharacter* h = host();
  HitReactions* r = reactions();
  eng::Random& rng = eng::Random::shared();

  if (level->isBonusHitLevel && isSpawn) {
    isSpawn = false;
    if (r && r->showsDiamonds())
      r->showDiamonds(attackerPos, rng.range(kDiamondsMin, kDiamondsEnd));
    invoke("resetFlag", kDiamondRearmSeconds);
  }

  // A multiplier room is a gate's game: once a gate has released its copies, any contact
  // breaks every bone left and the copies are what is left to kill. Before that a contact
  // is felt (blood, the pulse) and breaks nothing, so no touch short of a gate ends it.
  if (level->isMultiplierLevel) {
    impactEffects(hit, attackerPos);
    const bool gateFired = level->miniPlayersAlive() > 0 || level->miniPlayersKilled() > 0;
    if (gateFired) DisableBonesByLength(kBreakAll, "");
    return;
  }

  Player* active = controlled();
  // Counted hits: one per second breaks bones; a hit inside the second is dropped.
  // The count is asked for only once the hit counts (getDamage alternates).
  const auto countedHit = [&](auto breakCount) {
    if (!getSecondImpact) return;
    getSecondImpact = false;
    invoke("AllowSecondImpact", kSecondImpactSeconds);
    impactEffects(hit, attackerPos);
    if (active) active->getWeaponImpact(kHitFlashSeconds);
    DisableBonesByLength(breakCount(), "");
  };

  if (const int early = level->schedule().earlyBreakBones(level->level); early > 0) {
    countedHit([early] { return early; });
    return;
  }
  if (level->gameDifficulty >= 2) {
    countedHit([this] { return getDamage(); });
    return;
  }

  // Difficulty 1 or less: the bone that was hit breaks, once (its "bone" child goes).
  eng::Object* marker = hit.object().find("bone");
  if (!marker || !marker->activeSelf()) return;
  if (SkeletonBreakLogic* view = h ? h->activeSkeletonView() : nullptr; view && view->isRendering)
    return;
  auto* script = marker->getComponent<boneScript>();
  if (!script) return;
  const std::string b = script->boneName;
  if (r) r->markBoneIcon(b);
  showBreak(b, breakBy);
  if (!isBroken(b)) {
    alreadyBreaked.push_back(b);
    if (BoneTally* tally = BoneTally::of(world())) tally->recordBreak(b, breakBy);
  }
  marker->setActive(false);
  level->setBoneCount(level->BoneCount() - 1);
  impactEffects(hit, attackerPos);
  if (active) active->getWeaponImpact(kHitFlashSeconds);
}

void Player::DisableBonesByLength(int breakCount, const std::string& breakBy) {
  LevelState* level = levelState(world());
  if (!level) return;
  HitReactions* r = reactions();
  int i = 0;
  for (auto& jointRef : configureJoints) {
    eng::ConfigurableJoint* joint = jointRef.get();
    if (!joint) continue;
    eng::Object* marker = joint->object().find("bone");
    auto* script = marker ? marker->getComponent<boneScript>() : nullptr;
    if (!script) continue;
    const std::string b = script->boneName;
    if (isBroken(b)) continue;
    if (i < breakCount) {
      alreadyBreaked.push_back(b);
      if (BoneTally* tally = BoneTally::of(world())) tally->recordBreak(b, breakBy);
      level->setBoneCount(level->BoneCount() - 1);
      if (r) r->markBoneIcon(b);
      marker->setActive(false);
      showBreak(b, breakBy);
      if (r && r->showsDiamonds() && level->isBonusHitLevel)
        r->showDiamonds(marker->transform().position(),
                        eng::Random::shared().range(kDiamondsMin, kDiamondsEnd));
    }
    ++i;
  }
}

int Player::getDamage() {
  const LevelState* level = levelState(world());
  switch (level ? level->gameDifficulty : 1) {
    case 2:
      if (alternator == 0) {
        alternator = 1;
        return 1;
      }
      --alternator;
      return 2;
    case 3:
      return 2;
    case 4:
      return 3;
    default:
      return 1;
  }
}

void Player::getWeaponImpact(float t) {
  auto* tweens = world().get<eng::TweenSystem>();
  if (!tweens || !characterMaterial) return;
  if (tweens->isTweening("turnred") || tweens->isTweening("turnwhite")) return;
  // With reduced flashing a flash is paler, each way lasts at least half the shortest
  // period, and flashes start at most three times a second.
  Settings* settings = Settings::of(world());
  if (settings && !settings->takeFlash()) return;
  const float strength = settings ? settings->flashStrength() : 1.0f;
  if (settings) t = std::max(t, settings->minFlashPeriod() * 0.5f);
  const eng::Color red = glm::mix(kWhite, kRed, strength);
  // Unscaled, so the flash keeps its pace through the slow motion of a break shot.
  const eng::Ref<eng::Component> self(this);
  eng::tweenColor(*tweens, characterMaterial, red, t)
      .setId("turnred")
      .setUnscaled()
      .bind(self)
      .onComplete([this, tweens, t, self] {
        eng::tweenColor(*tweens, characterMaterial, kWhite, t)
            .setId("turnwhite")
            .setUnscaled()
            .bind(self)
            .onComplete([this] {
              SetMaterialColor(1, myColor1);
              SetMaterialColor(2, myColor2);
              SetMaterialColor(3, myColor3);
            });
      });
}

void Player::AllowSecondImpact() {
  getSecondImpact = true;
}

void Player::resetFlag() {
  isSpawn = true;
}

// ---- Skin pieces and loose pieces -------------------------------------------------------------

void Player::DisableBoneRenderer(const std::string& _boneName) {
  for (auto& skin : bones)
    if (skin && skin->object().name() == _boneName) skin->object().setActive(false);
}

void Player::spawnDumyBone(const std::string& _boneName, const std::string& breakBy) {
  auto* tweens = world().get<eng::TweenSystem>();
  eng::Random& rng = eng::Random::shared();
  for (size_t i = 0; i < bones.size(); ++i) {
    if (!bones[i] || bones[i]->object().name() != _boneName) continue;
    const bodyParts part = i < _bodyParts.size() ? _bodyParts[i] : bodyParts{};

    if (const LevelState* level = levelState(world()); level && level->isBossLevel) {
      // The bound is drawn again before every pass, as the count is.
      for (int j = 0; j < rng.range(kMiniPlayersMin, kMiniPlayersEnd); ++j) {
        eng::Rigidbody* spineBody = bodyOf(spine.get());
        const eng::Vec3 v = spineBody ? spineBody->velocity() : eng::Vec3(0.0f);
        const float a = rng.range(-kMiniSpread, kMiniSpread);
        const float b = rng.range(-kMiniSpread, kMiniSpread);
        spawnMiniPlayers(part.bodyPartRefT, eng::Vec3(v.x + b, v.y + a, v.z), 1, true);
      }
      return;
    }
    if (!part.bodyPart || !part.bodyPartRefT) continue;

    eng::Object* ref = part.bodyPartRefT.get();
    eng::Object* copy = world().instantiate(*part.bodyPart, ref);
    copy->transform().setPositionAndRotation(ref->transform().position(),
                                             ref->transform().rotation());
    copy->setTag("Untagged");
    copy->setName("BreakedBone");
    if (tweens) tweens->scale(copy->transform(), 1.0f, 0.0f);

    if (breakBy == "electric") {
      startRoutine(electrocute(kElectrocuteFlashes));
      ElectricBoneBreak(*copy);
    } else if (breakBy == "fire") {
      FireBoneBreak(*copy);
    }

    const eng::Ref<eng::Object> piece(copy);
    if (tweens) {
      tweens->sequence()
          .join(tweens->moveLocal(copy->transform(), eng::Vec3(0.0f), 0.0f))
          .join(tweens->rotateLocal(copy->transform(), eng::Vec3(0.0f), 0.0f))
          .bind(piece)
          .onComplete([piece] {
            if (piece) piece->setParent(nullptr, true);
          });
    } else {
      copy->setParent(nullptr, true);
    }

    // The piece carries on in the broken limb's direction of travel.
    eng::Rigidbody* limb = i < configureJoints.size() && configureJoints[i]
                               ? bodyOf(&configureJoints[i]->object())
                               : nullptr;
    if (eng::Rigidbody* body = bodyOf(copy)) {
      if (limb) body->setVelocity(limb->velocity());
      loosePieces.emplace_back(body);
    }
  }
}

void Player::spawnMiniPlayers(eng::Ref<eng::Object> boneRef, eng::Vec3 force, int cnt,
                              bool applyForce) {
  LevelState* level = levelState(world());
  ControlledCharacter* h = host();
  const std::shared_ptr<eng::Template> mini = h ? h->miniPlayerTemplate() : nullptr;
  if (!level || !mini || !boneRef) return;
  const eng::Vec3 at = boneRef->transform().position();
  for (int i = 0; i < cnt; ++i) {
    eng::Object* copy = mini->instantiate(world());
    if (!copy) return;
    copy->transform().setPosition(eng::Vec3(at.x, at.y, 0.0f));
    copy->setName("MiniPlayer");
    copy->setActive(true);
    auto* component = copy->getComponent<MiniRagdollPlayer>();
    if (!component) {
      // A template without its component is no mini player: nothing could kill it.
      world().destroyImmediate(copy);
      return;
    }
    if (applyForce && component->bons.size() > 5)
      if (eng::Rigidbody* body = bodyOf(component->bons[5].get())) body->setVelocity(force);
    level->addMiniPlayer(component);
  }
}

const std::vector<eng::Ref<MiniRagdollPlayer>>& Player::miniPlayer_list() const {
  static const std::vector<eng::Ref<MiniRagdollPlayer>> kNone;
  const LevelState* level = levelState(world());
  return level ? level->miniPlayer_list() : kNone;
}

void Player::spawnMultiplierPlayer(int cnt, eng::Ref<eng::Object> t) {
  startRoutine(multiplierBurst(cnt, std::move(t)));
}

eng::Routine Player::multiplierBurst(int cnt, eng::Ref<eng::Object> t) {
  eng::Random& rng = eng::Random::shared();
  for (int i = 0; i < cnt; ++i) {
    eng::Rigidbody* spineBody = bodyOf(spine.get());
    const eng::Vec3 v = spineBody ? spineBody->velocity() : eng::Vec3(0.0f);
    const float a = rng.range(kBurstUpMin, kBurstUpMax);
    const float b = rng.range(-kBurstSide, kBurstSide);
    spawnMiniPlayers(t, eng::Vec3(v.x + b, v.y + a, v.z), 1, true);
    co_await eng::nextFrame();
  }
}

}  // namespace game
