/*
 * Turns the character catalogue document into a CharacterDefs asset, where a character's place in
 * the list is its id. The loader reads each entry into its own slot, then checks rules that span
 * entries, such as keys that repeat. All steps report to one DocChecks, and the asset is handed
 * out only if that collected no fault, so half-read definitions never leave the loader. The rarity
 * table serves both the reading and the naming of a category.
 */
#include "game/defs/character_def.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "game/defs/doc_checks.h"

namespace game {

namespace {

// Read in both directions: readCharacter looks up the text, rarityName the value. A new rarity
// needs a row here, and the expected list in readCharacter's fault message is written out
// separately.
constexpr std::array<std::pair<Rarity, std::string_view>, 4> kRarityNames{{
    {Rarity::Common, "common"},
    {Rarity::Rare, "rare"},
    {Rarity::Epic, "epic"},
    {Rarity::Legendary, "legendary"},
}};

constexpr int kMaxLevel = 10'000;
// Past this a boss level's copy no longer fits the room.
constexpr double kMaxBossScale = 4.0;

// A document the definition names must be there: a character without its ragdoll or its
// portrait would show as nothing.
void requireDocument(eng::ContentLibrary& lib, DocChecks& r, const std::string& at, const char* key,
                     const std::string& path, const char* what) {
  // An empty path is skipped, so only a path that was given is looked up. The reason the library
  // gives for a failed lookup ends up in the fault.
  std::string why;
  if (!path.empty() && lib.file(path, ".json", &why).empty())
    r.fail(DocChecks::at(at, key), fmt::format("no {} '{}': {}", what, path, why));
}

// Fills one character and goes on after a faulty member, so a single load reports everything wrong
// with it. Members that fail keep the defaults of CharacterDef.
void readCharacter(eng::ContentLibrary& lib, DocChecks& r, const nlohmann::json& j,
                   const std::string& at, CharacterDef& out) {
  if (!j.is_object()) {
    r.fail(at,
           "expected a character: an object with key, name, rarity, template, portrait, "
           "background");
    // Nothing can be read from a value that is no object; going on would add a missing-member
    // fault for each required member.
    return;
  }
  r.checkKeys(j, at,
              {"key", "name", "rarity", "template", "miniTemplate", "portrait", "background",
               "bossScale", "inBubble"});
  r.requireString(j, at, "key", out.key);
  r.requireString(j, at, "name", out.name);
  std::string rarity;
  if (r.requireString(j, at, "rarity", rarity)) {
    bool known = false;
    for (const auto& [k, name] : kRarityNames)
      if (name == rarity) {
        out.rarity = k;
        known = true;
      }
    if (!known)
      r.fail(DocChecks::at(at, "rarity"),
             fmt::format("'{}' is no rarity: expected common, rare, epic or legendary", rarity));
  }
  if (r.requireString(j, at, "template", out.templatePath))
    requireDocument(lib, r, at, "template", out.templatePath, "template");
  // Optional: when absent, the call returns false without a fault, the path stays empty and no
  // document is looked for.
  if (r.optionalString(j, at, "miniTemplate", out.miniTemplate))
    requireDocument(lib, r, at, "miniTemplate", out.miniTemplate, "template");
  if (r.requireString(j, at, "portrait", out.portrait))
    requireDocument(lib, r, at, "portrait", out.portrait, "portrait");
  if (r.requireString(j, at, "background", out.background))
    requireDocument(lib, r, at, "background", out.background, "background");
  // The contains test makes the member optional, since requireNumber alone would report its
  // absence. Without it the default of 2 stands.
  if (j.contains("bossScale")) {
    double v = 0.0;
    if (r.requireNumber(j, at, "bossScale", v)) {
      // Both ends are allowed: 1 and 4 pass, 0.5 and 4.5 are faults. Written as a negated range,
      // the test would also refuse a NaN.
      if (!(v >= 1.0 && v <= kMaxBossScale))
        r.fail(DocChecks::at(at, "bossScale"),
               fmt::format("expected an enlargement from 1 to {}, got {}", kMaxBossScale, v));
      else
        out.bossScale = static_cast<float>(v);
    }
  }
  r.optionalBool(j, at, "inBubble", out.inBubble);
}

std::shared_ptr<CharacterDefs> loadCharacterDefs(eng::ContentLibrary& lib, const std::string& path,
                                                 std::string& error) {
  const eng::Document* doc = lib.documentOfKind(path, "CharacterCatalogue", &error);
  if (!doc) return nullptr;
  DocChecks r(*doc);
  const nlohmann::json& root = doc->json;
  r.checkKeys(root, "", {"characters", "adClaimFrom"});
  auto out = std::make_shared<CharacterDefs>();
  // Optional, so an absent member keeps the default of 5. The lower bound of 1 means the claim by
  // ad cannot be set to level 0.
  r.optionalInt(root, "", "adClaimFrom", out->adClaimFrom, 1, kMaxLevel);
  auto list = root.find("characters");
  if (list == root.end() || !list->is_array() || list->empty()) {
    r.fail("/characters", "expected a list of characters, one per id in id order");
  } else {
    // Sized once before reading, so entry i always lands at index i and a faulty entry still holds
    // its place, which keeps the later ids right.
    out->characters.resize(list->size());
    for (size_t i = 0; i < list->size(); ++i)
      readCharacter(lib, r, (*list)[i], fmt::format("/characters/{}", i), out->characters[i]);
    // Each entry is compared only with those before it, so the later one gets the blame: if
    // entries 1 and 4 share a key, the fault is at /characters/4/key and names character 1. Empty
    // keys are skipped, as readCharacter has already reported them.
    for (size_t i = 0; i < out->characters.size(); ++i)
      for (size_t k = 0; k < i; ++k)
        if (!out->characters[i].key.empty() && out->characters[i].key == out->characters[k].key)
          r.fail(fmt::format("/characters/{}/key", i),
                 fmt::format("'{}' is also character {}'s key", out->characters[i].key, k));
    // Character 0 is everyone's from the first start: a shop that sold it would take
    // coins for nothing.
    if (!out->characters.empty() && out->characters[0].rarity != Rarity::Common)
      r.fail("/characters/0/rarity", "character 0 is owned from the start: expected common");
  }
  // Checked last, after all the reading, so the error text holds the faults of every entry.
  if (!r.ok()) {
    error = r.message();
    return nullptr;
  }
  return out;
}

}  // namespace

std::string_view rarityName(Rarity rarity) {
  for (const auto& [k, name] : kRarityNames)
    if (k == rarity) return name;
  return "unknown";
}

// Walks the list from the front, so the ids come out rising; progression() relies on this for its
// unlock order.
std::vector<int> CharacterDefs::ids(Rarity rarity) const {
  std::vector<int> out;
  for (size_t i = 0; i < characters.size(); ++i)
    if (characters[i].rarity == rarity) out.push_back(static_cast<int>(i));
  return out;
}

void registerCharacterDefs(eng::ContentLibrary& content) {
  content.registerAssetType<CharacterDefs>("CharacterCatalogue", loadCharacterDefs);
}

}  // namespace game
