// What a character is, as the content defines it: one CharacterDef per character id, read
// from one catalogue document (Characters/Catalogue, written by
// content/Characters/make_characters.py).
//
// gameManager's roster arrays the content and the panels know by name (player_name,
// player_sprite_list, player_sprite_Bg) and the character panel's category lists
// (commonCharId, rareCharId, epicCharId, legendaryCharId) are views filled from these
// definitions; the ragdolls themselves stay in the game scene (player_list).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class ContentLibrary;
}

namespace game {

/// The shop's categories. The epic ones are also the order in which level progress
/// unlocks characters; epic and legendary ones unlock by rewarded ads in the shop.
enum class Rarity { Common, Rare, Epic, Legendary };

/// The rarity's name in the catalogue ("common", "rare", "epic", "legendary").
std::string_view rarityName(Rarity rarity);

struct CharacterDef {
  /// The catalogue's key ("Character-3"); the name shown is `name`.
  std::string key;
  std::string name;
  Rarity rarity = Rarity::Common;
  /// The ragdoll's template (the scene holds one copy of each) and the small copy the
  /// boss and multiplier levels release; empty when it has none.
  std::string templatePath;
  std::string miniTemplate;
  /// Sprites: the portrait (it fills the progress bar, the bubble shows it) and the
  /// picture behind it.
  std::string portrait;
  std::string background;
  /// How much a boss or bonus-hit level enlarges the character (its tutorial hand
  /// shrinks by as much, keeping its size on screen).
  float bossScale = 2.0f;
  /// The character bubble may offer it for a one-level trial.
  bool inBubble = true;

  /// Rewarded ads that unlock it in the shop: 2 for epic, 3 for legendary, 0 when ads
  /// do not unlock it.
  int adsToUnlock() const {
    return rarity == Rarity::Epic ? 2 : rarity == Rarity::Legendary ? 3 : 0;
  }
};

/// The characters by id (the index), as one asset of kind "CharacterCatalogue".
struct CharacterDefs {
  std::vector<CharacterDef> characters;
  /// From this level on a character filled by level progress is claimed through a
  /// rewarded ad (when the tunable rv_skins is on) rather than granted at once, and its
  /// unlock sends an enemy into the next level.
  int adClaimFrom = 5;

  const CharacterDef* find(int id) const {
    return id >= 0 && id < static_cast<int>(characters.size())
               ? &characters[static_cast<size_t>(id)]
               : nullptr;
  }
  size_t size() const { return characters.size(); }
  /// The ids of one category, in id order.
  std::vector<int> ids(Rarity rarity) const;
  /// The order in which level progress unlocks characters: the epic ones.
  std::vector<int> progression() const { return ids(Rarity::Epic); }
};

/// The resource path of the game's catalogue.
inline constexpr std::string_view kCharacterCatalogPath = "Characters/Catalogue";

/// Registers the "CharacterCatalogue" asset kind: fields of type
/// std::shared_ptr<CharacterDefs> accept {"asset": "Characters/Catalogue"}. A catalogue
/// with a fault does not load; the message names the file, line, JSON pointer and what
/// was expected.
void registerCharacterDefs(eng::ContentLibrary& content);

}  // namespace game
