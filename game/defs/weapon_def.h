// What a weapon is, as the content defines it: one WeaponDef per weapon id, read from one
// catalogue document (Weapons/Catalogue, written by content/Weapons/make_weapons.py).
//
// The WeaponCatalogue's arrays the panels know by name (weaponPrice, weaponName,
// weaponUnlockAt, weaponTemplates) are views filled from these definitions when the game
// scene wakes; whether a weapon is thrown or held is asked of its definition.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class ContentLibrary;
class Template;
}  // namespace eng

namespace game {

/// What selecting a weapon does. Held kinds are placed beside the player; thrown kinds
/// place nothing and arm the tap, which throws a copy of the template.
enum class WeaponKind { Gun, Melee, Flame, Grenade, Nuke, Molotov, Knife };

/// The kind's name in the catalogue ("gun", "melee", "flame", "grenade", ...).
std::string_view weaponKindName(WeaponKind kind);

struct WeaponDef {
  /// The catalogue's key ("MachineGun"); the name shown is `name` ("Machine Gun").
  std::string key;
  std::string name;
  WeaponKind kind = WeaponKind::Gun;
  /// Coins charged at every selection; 0 makes the weapon free.
  int price = 0;
  /// The level from which it can be bought.
  int unlockAt = 1;
  /// What selecting it places (a held weapon) or what a tap throws (a thrown one).
  std::string templatePath;
  std::shared_ptr<eng::Template> tmpl;
  /// The sprite of its picture ("Weapons/Pictures/Pistol").
  std::string picture;
  /// Seconds between a gun's shots; 0 for anything that does not fire.
  float fireInterval = 0.0f;
  /// Announced on the panel and shown on the progress strip when its level comes.
  bool announced = true;

  bool thrown() const {
    return kind == WeaponKind::Grenade || kind == WeaponKind::Nuke || kind == WeaponKind::Molotov ||
           kind == WeaponKind::Knife;
  }
  bool held() const { return !thrown(); }
};

/// The weapons by id (the index), as one asset of kind "WeaponCatalogue".
struct WeaponDefs {
  std::vector<WeaponDef> weapons;

  /// The definition of weapon `id`, or null when there is none.
  const WeaponDef* find(int id) const {
    return id >= 0 && id < static_cast<int>(weapons.size()) ? &weapons[static_cast<size_t>(id)]
                                                            : nullptr;
  }
  size_t size() const { return weapons.size(); }
};

/// The resource path of the game's catalogue.
inline constexpr std::string_view kWeaponCatalogPath = "Weapons/Catalogue";

/// Registers the "WeaponCatalogue" asset kind: fields of type std::shared_ptr<WeaponDefs>
/// accept {"asset": "Weapons/Catalogue"}. A catalogue with a fault does not load; the
/// message names the file, line, JSON pointer and what was expected.
void registerWeaponDefs(eng::ContentLibrary& content);

}  // namespace game
