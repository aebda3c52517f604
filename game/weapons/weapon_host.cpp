#include "game/weapons/weapon_host.h"

#include "game/ragdoll/ragdoll_host.h"

namespace game {

WeaponHost* weaponHost(const eng::World& world) {
  // One object hosts both the ragdoll and the weapons, so the ragdoll's slot finds it.
  return dynamic_cast<WeaponHost*>(ragdollHost(world));
}

}  // namespace game
