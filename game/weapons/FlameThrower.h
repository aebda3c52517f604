// A held flame thrower. After selection it waits beside the ragdoll; the next touch that
// is play's (game/services/interface_gate.h) grabs it: it follows the finger inside a
// clamped box and the room, turns its nozzle on the spine (the nearest mini player once
// every bone is broken) and flames while the finger stays down. The release removes it:
// a flame thrower serves one touch.
//
// While it flames it plays its fire, sound and warm light, makes the character cower
// ("terrified") and every frame sweeps a small box from the nozzle along the flame. Every
// bone the sweep meets is struck with the "fire" break kind (the ragdoll decides what
// breaks); once no bone is left, the mini players in the flame burn instead, one hit at a
// time and at most one every 0.1 s. On boss and bonus-hit levels a bone strike also sets
// the body on fire in three places for 3 s, and a new burn waits until all three are out.
//
// A waiting flame thrower leaves the character's pose alone: cowering under an attack
// power is the power's, and a character let go by the flame cowers until it next stands.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/roles.h"

namespace eng {
class AudioClip;
class AudioSource;
class Collider;
class Light;
class ParticleSystem;
}  // namespace eng

namespace game {

class Player;

class FlameThrower : public eng::Component {
  ENG_COMPONENT(FlameThrower)
 public:
  /// Half size of the box swept along the flame, world units.
  static constexpr float kSweepHalfSize = 0.2f;
  /// Seconds between two mini-player hits (and before the first, from the weapon's start).
  static constexpr float kMiniPlayerGap = 0.1f;
  /// Seconds each of the body's three fires burns.
  static constexpr float kBodyFireSeconds = 3.0f;

  // ---- Designer fields ----------------------------------------------------------------
  /// World x and y the weapon stays within, (minimum, maximum).
  eng::Vec2 xClamp{-4.0f, 4.0f};
  eng::Vec2 yClamp{-3.0f, 8.0f};
  /// The flame, played while held.
  eng::Ref<eng::ParticleSystem> fireEffect;
  /// The flame's reach, enabled while flaming.
  eng::Ref<eng::Collider> flameCollider;
  /// Entry 0 the nozzle (where the sweep starts), entry 1 a point ahead of it.
  std::vector<eng::Ref<eng::Object>> flameDirection;
  /// The roar while flaming (looping), and the whoosh of the grab.
  eng::Ref<eng::AudioSource> flameSound;
  std::shared_ptr<eng::AudioClip> igniteClip;
  /// Added to the scene light's intensity while flaming (flickering about it).
  float glowBoost = 0.35f;

  // ---- Run state -------------------------------------------------------------------------
  /// The level's controlled character and its reactions to a hit (first frame).
  RoleSlot<ControlledCharacter> gm;
  RoleSlot<HitReactions> reactions;
  /// Grab offset; only its z survives while held.
  eng::Vec3 mOffset{0.0f};
  /// The weapon's screen depth when the touch began.
  float mZCoord = 0.0f;
  /// Held and flaming.
  bool isFlame = false;
  /// Seconds until a mini player can be hit; runs down every frame.
  float miniPlayerDeathTime = kMiniPlayerGap;
  /// The current unit flame direction.
  eng::Vec3 dir{0.0f};
  /// The three fires of the current burn; each goes after kBodyFireSeconds.
  eng::Ref<eng::Object> bodyFire, bodyFire1, bodyFire2;

  void start() override;
  void update() override;
  void onDisable() override;
  void reflect(eng::FieldVisitor& v) override;

  /// Sets the body on fire at its hips and both legs, for kBodyFireSeconds.
  void InstantiateBodyFire();
  /// Ends the hold as the finger's lift does: the flame goes out and the weapon is gone
  /// at the frame's end. Nothing unless held.
  void letGo();
  /// A burn is on: one of its three fires still burns.
  bool bodyBurning() const { return bodyFire || bodyFire1 || bodyFire2; }

 private:
  eng::Vec3 fingerWorldPoint() const;
  void grab(Player* player);
  void release();
  /// One frame of the flame: sweep from the nozzle and strike what it meets.
  void flame(Player& player);
  /// Lets the flame's live puffs finish where they are, away from the weapon going.
  void leaveFlameBehind();
  void setGlow(float added);

  eng::Ref<eng::Light> light_;
  float glowAdded_ = 0.0f;
  float glowClock_ = 0.0f;
};

}  // namespace game
