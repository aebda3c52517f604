/*
 * Reads the weapon catalogue document into a WeaponDefs, where a weapon's id is its index, and
 * maps kinds to names and back. registerWeaponDefs hands loadWeaponDefs to the content library;
 * the loader passes each list entry to readWeapon, then compares the keys. Faults gather in one
 * DocChecks instead of ending the load at the first. A single fault rejects the whole catalogue:
 * the caller gets null and the message in error.
 */
#include "game/defs/weapon_def.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/content/template.h"
#include "game/defs/doc_checks.h"

namespace game {

namespace {

// Searched both ways: by name in readWeapon, by kind in weaponKindName. A new kind needs a row
// here, a larger array count and its name in readWeapon's message, which spells the list out.
constexpr std::array<std::pair<WeaponKind, std::string_view>, 7> kKindNames{{
    {WeaponKind::Gun, "gun"},
    {WeaponKind::Melee, "melee"},
    {WeaponKind::Flame, "flame"},
    {WeaponKind::Grenade, "grenade"},
    {WeaponKind::Nuke, "nuke"},
    {WeaponKind::Molotov, "molotov"},
    {WeaponKind::Knife, "knife"},
}};

// A price past this is no price a player could pay.
constexpr int kMaxPrice = 1'000'000;
constexpr int kMaxLevel = 10'000;

void readWeapon(eng::ContentLibrary& lib, DocChecks& r, const nlohmann::json& j,
                const std::string& at, WeaponDef& out) {
  if (!j.is_object()) {
    r.fail(at, "expected a weapon: an object with key, name, kind, price, unlockAt, template");
    return;
  }
  r.checkKeys(j, at,
              {"key", "name", "kind", "price", "unlockAt", "template", "picture", "fireInterval",
               "announced"});
  r.requireString(j, at, "key", out.key);
  r.requireString(j, at, "name", out.name);
  std::string kind;
  if (r.requireString(j, at, "kind", kind)) {
    bool known = false;
    for (const auto& [k, name] : kKindNames)
      if (name == kind) {
        out.kind = k;
        known = true;
      }
    if (!known)
      r.fail(DocChecks::at(at, "kind"),
             fmt::format("'{}' is no weapon kind: expected gun, melee, flame, grenade, nuke, "
                         "molotov or knife",
                         kind));
  }
  r.requireInt(j, at, "price", out.price, 0, kMaxPrice);
  r.requireInt(j, at, "unlockAt", out.unlockAt, 1, kMaxLevel);
  if (r.requireString(j, at, "template", out.templatePath)) {
    eng::ContentErrors errors;
    out.tmpl = lib.loadTemplate(out.templatePath, &errors);
    if (!out.tmpl)
      r.fail(DocChecks::at(at, "template"),
             fmt::format("the template '{}' does not load ({})", out.templatePath,
                         errors.empty() ? std::string("no reason given") : errors[0].toString()));
  }
  // An absent or empty picture is accepted; a path that is given must resolve to a .json file.
  if (r.optionalString(j, at, "picture", out.picture) && !out.picture.empty()) {
    std::string why;
    if (lib.file(out.picture, ".json", &why).empty())
      r.fail(DocChecks::at(at, "picture"), fmt::format("no picture '{}': {}", out.picture, why));
  }
  // Required for a gun; for other kinds it is read only to be refused. A missing or unknown kind
  // has left the default Gun in place, so that entry is checked as a gun too.
  const bool fires = out.kind == WeaponKind::Gun;
  if (j.contains("fireInterval") || fires) {
    double v = 0.0;
    if (r.requireNumber(j, at, "fireInterval", v)) {
      if (!fires)
        r.fail(DocChecks::at(at, "fireInterval"),
               fmt::format("a {} does not fire: leave fireInterval out", kind));
      else if (!(v > 0.0 && v <= 60.0))
        r.fail(DocChecks::at(at, "fireInterval"),
               fmt::format("expected seconds between shots above 0 and at most 60, got {}", v));
      else
        out.fireInterval = static_cast<float>(v);
    }
  }
  r.optionalBool(j, at, "announced", out.announced);
}

std::shared_ptr<WeaponDefs> loadWeaponDefs(eng::ContentLibrary& lib, const std::string& path,
                                           std::string& error) {
  const eng::Document* doc = lib.documentOfKind(path, "WeaponCatalogue", &error);
  if (!doc) return nullptr;
  DocChecks r(*doc);
  const nlohmann::json& root = doc->json;
  r.checkKeys(root, "", {"weapons"});
  auto out = std::make_shared<WeaponDefs>();
  auto list = root.find("weapons");
  if (list == root.end() || !list->is_array() || list->empty()) {
    r.fail("/weapons", "expected a list of weapons, one per id in id order");
  } else {
    out->weapons.resize(list->size());
    for (size_t i = 0; i < list->size(); ++i)
      readWeapon(lib, r, (*list)[i], fmt::format("/weapons/{}", i), out->weapons[i]);
    // Each pair is compared once and the later entry is blamed: the same key at 0 and 2 is
    // reported at /weapons/2/key. Empty keys are skipped, so entries lacking one are not called
    // duplicates.
    for (size_t i = 0; i < out->weapons.size(); ++i)
      for (size_t k = 0; k < i; ++k)
        if (!out->weapons[i].key.empty() && out->weapons[i].key == out->weapons[k].key)
          r.fail(fmt::format("/weapons/{}/key", i),
                 fmt::format("'{}' is also weapon {}'s key", out->weapons[i].key, k));
  }
  if (!r.ok()) {
    error = r.message();
    return nullptr;
  }
  return out;
}

}  // namespace

std::string_view weaponKindName(WeaponKind kind) {
  for (const auto& [k, name] : kKindNames)
    if (k == kind) return name;
  return "unknown";
}

// The kind string must match the one loadWeaponDefs passes to documentOfKind.
void registerWeaponDefs(eng::ContentLibrary& content) {
  content.registerAssetType<WeaponDefs>("WeaponCatalogue", loadWeaponDefs);
}

}  // namespace game
