// The bone tally of the level being played: which hazard broke which bone, on which
// fling, and how many flings the level took; the last level won keeps its tally across
// the scene load that follows. The fewest flings a normal level was won in is saved
// (one key per level number) and beaten only by fewer.
//
// A world service (installServices). Whatever breaks a bone names itself for the
// breaks it causes with a Striker while it calls the ragdoll; the ragdoll tells the tally
// each bone it breaks and each fling, so the break rules themselves know nothing of it.
// A scene load starts a fresh tally (a restart, the next level); a revive goes on with
// the same one, as the bones broken before it stay broken.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/services/saved_progress.h"

namespace eng {
class Component;
class Object;
}  // namespace eng

namespace game {

/// A level object that breaks bones and has a name for the tally ("Saw", "Spikes").
class Hazard {
 public:
  virtual ~Hazard() = default;
  virtual std::string hazardName() const = 0;
};

class BoneTally : public eng::System {
 public:
  struct Break {
    /// The bone's name in the bone table ("mixamorig:Head").
    std::string bone;
    /// What broke it, as the player reads it ("Saw", "Pistol", "Fire").
    std::string hazard;
    /// The flings made before it broke (0: broken before the first fling).
    int fling = 0;
  };
  struct Record {
    int level = 0;
    /// Won (a normal or special level completed), as against still being played.
    bool complete = false;
    /// A normal level: the kind whose best is saved.
    bool normal = true;
    int flings = 0;
    std::vector<Break> breaks;
    /// The saved best before this win, when there was one, and whether this win beat it
    /// (or set the first); both are known only once the level is complete.
    std::optional<int> bestBefore;
    bool newBest = false;
  };

  /// Names what strikes while it lives: every bone broken meanwhile is put down to
  /// `hazard`. Nested strikers restore the outer name when they go.
  class Striker {
   public:
    Striker(const eng::World& world, std::string hazard);
    ~Striker();
    Striker(const Striker&) = delete;
    Striker& operator=(const Striker&) = delete;

   private:
    BoneTally* tally_;
    std::string outer_;
  };

  explicit BoneTally(eng::World& world) : world_(world) {}

  /// The world's tally, or null when none is installed.
  static BoneTally* of(const eng::World& world) { return world.get<BoneTally>(); }

  // ---- Fed by the ragdoll --------------------------------------------------------------
  /// A fling of the controlled character.
  void countFling();
  /// `bone` broke with the break kind `breakBy`: put down to the striker, else to the kind.
  void recordBreak(const std::string& bone, const std::string& breakBy);

  /// While off (a replay playing the level again), flings and breaks are not counted.
  void setCounting(bool on) { counting_ = on; }
  bool counting() const { return counting_; }

  // ---- Read ------------------------------------------------------------------------------
  /// Flings of the level being played.
  int flings() const { return current_.flings; }
  /// The level being played (its number and kind as the level state has them now).
  Record current() const;
  /// The last level won in this world; level 0 until one is.
  const Record& lastWon() const { return lastWon_; }
  /// What the exit report shows: the level being played once it has a fling or a
  /// break, else the last level won (else the empty current one).
  nlohmann::json report() const;

  /// The listener runs after each recorded break while `owner` lives; one at a time.
  void setBreakListener(eng::Ref<eng::Component> owner, std::function<void(const Break&)> fn);

  // ---- The win ---------------------------------------------------------------------------
  /// The level is won: its record is kept as lastWon, and on a normal level its flings
  /// go into `win` under the level's best when there is no sound best saved or they beat
  /// it. The batch is the win's own, saved with the reward: a kill before it saves neither.
  void levelWon(SavedProgress& progress, SavedProgress::Batch& win);

  /// The saved best of `level`; none when absent or not a sound value (warned once).
  static std::optional<int> bestFlings(const SavedProgress& progress, int level);
  static std::string bestFlingsKey(int level);

  // ---- Names -------------------------------------------------------------------------------
  /// A bone's name as the card shows it ("Left forearm"); the name itself when unknown.
  static std::string boneLabel(std::string_view bone);
  /// An object's or weapon's name as the card shows it: "MachineGun" and "saw-0" become
  /// "Machine Gun" and "Saw".
  static std::string displayName(std::string_view name);
  /// What a break with no striker is put down to: its kind ("Fire", "Electric"), else "Hit".
  static std::string hazardOfKind(std::string_view breakBy);
  /// The name of the hazard on `o` or the nearest object above it, else `o`'s own name.
  static std::string hazardNameOf(const eng::Object& o);

  void sceneUnloading(eng::World&) override;

 private:
  eng::World& world_;
  Record current_;
  Record lastWon_;
  std::string striker_;
  bool counting_ = true;
  eng::Ref<eng::Component> listenerOwner_;
  std::function<void(const Break&)> listener_;
};

}  // namespace game
