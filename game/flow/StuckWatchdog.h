// The stuck watchdog: notices the states of a run in which the player can do nothing,
// mends them and says so in the log, one line per mend.
//
// A world service (installServices), stepped once a frame after the frame's hooks. It
// watches only while a run is on, the game is not paused and time runs at its normal
// rate (no x-ray shot, no slow motion), and no panel or ad card shows: each of those
// restarts every clock below, so nothing is mended under a panel or in a dip. What it
// watches, and what it does:
//
//  * Wedged. A body of the controlled ragdoll has had its centre inside a solid piece of
//    the room (a box collider on the "Room" layer that moves with no body of its own) or
//    outside the room's walls, floor, ceiling or depth for kWedgedSeconds: the whole
//    ragdoll is moved, pose kept, toward the room's centre to the first place where
//    every body is clear, and stopped there. A piece whose anti-stuck volume has switched
//    its collider off is not solid meanwhile, so that volume's own push goes first.
//
//  * Dead rest. A fling is an impulse on the spine along the drag, so it changes nothing
//    when the ragdoll's bodies cannot take one: with its puppet frozen every bone is
//    kinematic and holds its pose. Such a ragdoll resting (its hips and spine within
//    kRestDrift of where they were) for kRestSeconds with bones left is made limp and
//    lifted free toward the room's centre as a wedged one is. (A ragdoll held by the
//    bone dragger with no finger down is a dead claim on the touch, below, and is let go
//    long before; one buried in the room is wedged.) A ragdoll at rest that a fling can
//    move is left alone, however long it lies, asleep or not: reading where a body is
//    never wakes it.
//
//  * Dead input. A claim that keeps every touch from flinging has outlived what made it
//    for kClaimSeconds: a hold of the interface gate with no panel showing, the gate's
//    pointer-over-element flag with the pointer over nothing, the fling blocked with no
//    attack power running, the held-weapon flag left set with nothing held (whatever the
//    finger does meanwhile: a player who is stuck taps all the more), or, with no finger
//    down, the bone dragger still holding or a gun still held. The claim is ended as its
//    own release would end it.
//
// The wedged test is arithmetic on the room's boxes gathered when the run starts, so a
// watched frame makes no physics query and allocates nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace eng {
class BoxCollider;
class Object;
}  // namespace eng

namespace game {

class Player;

class StuckWatchdog : public eng::System {
 public:
  /// A body inside a solid piece or outside the room this long is freed.
  static constexpr float kWedgedSeconds = 1.0f;
  /// How far past the walls, floor or ceiling a body's centre counts as outside (a
  /// body pressed against a wall has its centre inside).
  static constexpr float kOutsideMargin = 0.3f;
  /// Half the room's depth plus a margin: |z| beyond it is outside.
  static constexpr float kOutsideDepth = 2.3f;
  /// At rest this long with bones left and no fling able to move it.
  static constexpr float kRestSeconds = 10.0f;
  /// The hips and spine moving less than this from where they were is rest.
  static constexpr float kRestDrift = 0.05f;
  /// A claim on the touch with nothing behind it this long is ended.
  static constexpr float kClaimSeconds = 0.5f;
  /// Each body is this far clear of every solid piece and inside the walls where a
  /// freed ragdoll is put.
  static constexpr float kClearance = 0.25f;

  /// The log lines, one per mend (fmt formats).
  /// freed: what was seen, where the spine was, how long, where it is now.
  static constexpr const char kFreedLine[] =
      "stuck watchdog: the ragdoll was {} for {:.1f} s (spine at {:.2f}, {:.2f}, {:.2f}); "
      "freed toward the room's centre to {:.2f}, {:.2f}, {:.2f}";
  /// lifted: how long at rest, bones left, why no fling could move it, where it is now.
  static constexpr const char kLiftedLine[] =
      "stuck watchdog: the ragdoll lay at rest {:.1f} s with {} bones left where no fling "
      "could move it ({}); lifted free toward the room's centre to {:.2f}, {:.2f}, {:.2f}";
  /// restored: what kept every touch from flinging, and for how long.
  static constexpr const char kRestoredLine[] =
      "stuck watchdog: no touch could fling for {:.1f} s with no panel open ({}); restored";

  /// One mend, as the log line says it.
  struct Mend {
    enum class Kind { Freed, Lifted, Restored } kind;
    /// What was seen ("inside the room's piece 'ledge-Left'", "held by the bone dragger"...).
    std::string seen;
  };
  /// Every mend since the world was built, oldest first.
  const std::vector<Mend>& mends() const { return mends_; }

  /// The world's watchdog, or null.
  static StuckWatchdog* of(const eng::World& world);

  void lateUpdate(eng::World& world) override;
  void sceneUnloading(eng::World& world) override;

 private:
  struct Solid {
    eng::Ref<eng::BoxCollider> box;
    /// Its pose as last seen, and the inverse of that (kept until the piece moves).
    eng::Mat4 world{0.0f};
    eng::Mat4 toLocal{1.0f};
    eng::Vec3 scale{1.0f};
  };
  /// The watched state is interrupted: every clock starts again.
  void restartClocks();
  void gatherRoom(eng::World& world);
  /// Brings each solid piece's inverse pose up to date (only a moved piece costs one).
  void refreshSolids();
  /// The name of the solid piece `p` lies in (within `inflate`), or null.
  const eng::Object* solidAt(eng::Vec3 p, float inflate) const;
  bool outsideRoom(const eng::World& world, eng::Vec3 p, float margin) const;

  void watchBody(eng::World& world, Player& player, float dt);
  void watchRest(eng::World& world, Player& player, float dt);
  void watchInput(eng::World& world, Player& player, float dt);

  /// Why a fling cannot move the resting ragdoll, or empty when one can.
  std::string whyNoFlingMoves(Player& player) const;
  /// Moves the whole ragdoll toward the room's centre to the first clear place (pose
  /// kept, motion stopped); returns where the spine goes.
  eng::Vec3 moveFree(eng::World& world, Player& player);
  void mend(Mend::Kind kind, std::string seen);

  bool gathered_ = false;
  std::vector<Solid> solids_;
  float wedgedFor_ = 0.0f;
  float restFor_ = 0.0f;
  eng::Vec3 restHips_{0.0f}, restSpine_{0.0f};
  bool restAnchored_ = false;
  // One clock per kind of dead claim on the touch.
  float holdFor_ = 0.0f, overFor_ = 0.0f, blockedFor_ = 0.0f, dragFor_ = 0.0f, gunFor_ = 0.0f,
        pickedFor_ = 0.0f;
  std::vector<Mend> mends_;
};

}  // namespace game
