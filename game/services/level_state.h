// The level being played, as every subsystem sees it: its number and kind, the bones
// still to break, whether the run has started, the room's bounds and the difficulty,
// and the weapon flags of the break shot.
//
// A world service (installServices). The level kind and the weapon flags outlive scene
// loads (the cooldown too): the developer level jumps set the kind before a reload and the loader
// honours it, and the closing wipe clears it. Everything else belongs to one level and goes back to
// its start value when a scene unloads, so each level starts fresh.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/constants.h"
#include "game/defs/level_schedule.h"

namespace game {

class MiniRagdollPlayer;  // the ragdoll folder's; only handles to it are kept here

class LevelState : public eng::System {
 public:
  // ---- Kept across scene loads ----------------------------------------------------------
  /// The level-number rules (Levels/Schedule), set when the world is built; an empty
  /// schedule (nothing special, no tutorial, no timer) until then.
  const LevelSchedule& schedule() const;
  void setSchedule(std::shared_ptr<const LevelSchedule> schedule) {
    schedule_ = std::move(schedule);
  }

  bool isBonusLevel = false;
  /// A bonus level whose target is "Bonus-Hit"; isBonusLevel is set too.
  bool isBonusHitLevel = false;
  bool isBossLevel = false;
  bool isMultiplierLevel = false;

  /// Clears the four kind flags.
  void clearLevelKinds();
  /// No kind flag is set.
  bool isNormalLevel() const;

  /// The latest bone hit came from a weapon: impacts add a body slam and a break shot
  /// does not dip time (except for the last bone).
  bool isbreakByWeapon = false;
  /// The player holds a weapon: a break shot does not dip time (except for the last bone).
  bool isWeaponPicked = false;
  /// The projectiles' shared bone-hit cooldown, seconds: each live projectile lowers it
  /// by the frame time every frame, a projectile breaks a bone only while it is below 0,
  /// and each such break sets it to the breaking projectile's boneHitCooldown.
  float fallPlayerTime = 0.5f;

  // ---- This level ---------------------------------------------------------------------------
  /// 1-based level number (0 until a level has loaded).
  int level = 0;
  /// A run is in progress.
  bool gameStarted = false;
  /// Bones a counted hit breaks depends on it from level 4 on (1 breaks the bone hit).
  int gameDifficulty = 1;
  /// Room bounds: (left wall x, right wall x) and (ceiling y, floor y).
  eng::Vec2 xBounds{0.0f};
  eng::Vec2 yBounds{0.0f};
  /// The environment picture of this level's group of five (0-based); the room takes
  /// its look. -1 until a level is laid out: a room spawned otherwise keeps its own.
  int curEnvtIndex = -1;
  /// World time from which a thrown weapon's blast with a break cooldown breaks again
  /// (bomb::breakCooldown); one thrown weapon is chosen at a time, so they share it.
  double thrownBreakReadyAt = 0.0;
  /// Gems of the level not collected yet (each gem counts itself on its first frame),
  /// and the gems collected in it.
  int totalCoinsInLevel = 0;
  int gemsCollected = 0;
  /// Flings released in this level (drags long enough to throw the ragdoll).
  int flings = 0;

  /// The room is known (a level laid out its bounds).
  bool hasRoom() const { return xBounds.x < xBounds.y && yBounds.y < yBounds.x; }
  /// `p` moved inside the room by at least `margin` from each wall, the floor and the
  /// ceiling (x and y only); `p` as it is while the room is not known.
  eng::Vec3 insideRoom(eng::Vec3 p, float margin) const;

  /// Bones still to break.
  int BoneCount() const { return boneCount_; }
  /// Writes the count, then tells the listener (the level's controller shows it and
  /// ends the run at 0).
  void setBoneCount(int v);
  /// The listener runs while `owner` lives; one at a time (a new one replaces it).
  void setBoneCountListener(eng::Ref<eng::Component> owner, std::function<void(int)> fn);

  /// The mini players alive, in spawn order. Boss and multiplier levels complete only
  /// with none left and no bone to break.
  const std::vector<eng::Ref<MiniRagdollPlayer>>& miniPlayer_list() const { return minis_; }
  /// Mini players alive (the list's length).
  int miniPlayersAlive() const { return static_cast<int>(minis_.size()); }
  /// Mini players killed in this level.
  int miniPlayersKilled() const { return minisKilled_; }
  /// Lists a new mini player, then tells the listener the count.
  void addMiniPlayer(eng::Ref<MiniRagdollPlayer> mini);
  /// Takes a dead mini player off the list (a no-op when it is not on it; one gone
  /// from the world is dropped too), then tells the listener the count.
  void removeMiniPlayer(const MiniRagdollPlayer* mini);
  /// The listener of the mini-player count runs while `owner` lives; one at a time.
  void setMiniPlayerListener(eng::Ref<eng::Component> owner, std::function<void(int)> fn);

  /// Puts this level's part back to its start values; the kind stays.
  void resetLevel();
  void sceneUnloading(eng::World&) override { resetLevel(); }

 private:
  std::shared_ptr<const LevelSchedule> schedule_;
  int boneCount_ = kBoneCount;
  eng::Ref<eng::Component> listenerOwner_;
  std::function<void(int)> listener_;
  std::vector<eng::Ref<MiniRagdollPlayer>> minis_;
  int minisKilled_ = 0;
  eng::Ref<eng::Component> miniListenerOwner_;
  std::function<void(int)> miniListener_;
};

/// The world's level state, or nullptr when the world has none installed.
inline LevelState* levelState(const eng::World& world) {
  return world.get<LevelState>();
}

}  // namespace game
