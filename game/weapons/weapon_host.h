// What the weapons ask of the level they play in: the explosion effects it owns, the
// start of the run and the rewarded attack powers. The game scene's gameManager is the host (the
// same object that hosts the ragdoll, game/ragdoll/ragdoll_host.h); a weapon with no host still
// pushes, breaks and knocks back, and shows no effect.
#pragma once

#include "engine/core/math.h"

namespace eng {
class World;
}

namespace game {

class WeaponHost {
 public:
  virtual ~WeaponHost() = default;

  // ---- Explosion effects, each at a world position ------------------------------------
  /// A copy of the grenade's blast, gone after 2 s.
  virtual void GranedExplossionFire(eng::Vec3 pos) = 0;
  /// A copy of the nuke's blast, gone after 2 s.
  virtual void NukeExplossionFire(eng::Vec3 pos) = 0;
  /// A copy of the floor fire on the floor below `pos` (y -3.55), gone after 2 s.
  virtual void PlayMolotovFire(eng::Vec3 pos) = 0;
  /// Moves the scene's one molotov burst to `pos` and plays it from the start.
  virtual void MolotovExplossion(eng::Vec3 pos) = 0;
  /// A copy of the authored grenade effect, gone after 1 s (for content; no code calls
  /// it).
  virtual void GrenadeExplossion(eng::Vec3 pos) = 0;

  // ---- The run and the attack powers ----------------------------------------------------
  /// Starts the run; does nothing once it has started or a bone is broken.
  virtual void startGame() = 0;
  /// Asks for a rewarded ad that grants attack power `powerIndex` (at once in a UA build).
  virtual void claimAttackPowerRv(int powerIndex) = 0;
};

/// The host of `world`'s level as a weapon host, or null.
WeaponHost* weaponHost(const eng::World& world);

}  // namespace game
