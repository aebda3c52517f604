/*
 * Enters the weapon component classes into the registry the caller passes in, one call per class;
 * it creates no components and keeps no state of its own.
 */
#include "game/weapons/register.h"
#include "engine/content/registry.h"
#include "game/weapons/AnnouncementClose.h"
#include "game/weapons/AttackPanelScript.h"
#include "game/weapons/BulleteAndKnife.h"
#include "game/weapons/FlameThrower.h"
#include "game/weapons/Guns.h"
#include "game/weapons/LightFlash.h"
#include "game/weapons/bomb.h"
#include "game/weapons/pickWeapone.h"

namespace game {

void registerWeapons(eng::ComponentRegistry& registry) {
  registry.registerType<AnnouncementClose>();
  registry.registerType<AttackPanelScript>();
  // WeaponCatalogue::prepareThrown looks for this type on a thrown copy and leaves a copy without
  // it unchanged.
  registry.registerType<bomb>();
  registry.registerType<LightFlash>();
  registry.registerType<BulleteAndKnife>();
  // WeaponCatalogue::weaponWaits tests the held weapon for this type first, then FlameThrower,
  // then pickWeapone; with none of them it reports false.
  registry.registerType<Guns>();
  registry.registerType<FlameThrower>();
  registry.registerType<pickWeapone>();
}

}  // namespace game
