// The definition documents: the shipped weapon catalogue as the game reads it, and what a
// catalogue with a fault says (file, line, where and what was expected).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/defs/weapon_def.h"
#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;

class Definitions : public GameFixture {};

TEST_F(Definitions, TheGameScenesViewsOfTheWeaponsAreTheCatalogues) {
  openGame();
  const game::gameManager* m = gm();
  ASSERT_TRUE(m->weaponCatalogue);
  const auto& defs = m->weaponCatalogue->weapons;
  ASSERT_GE(defs.size(), 12u);
  EXPECT_EQ(m->weapon_list.size(), defs.size());
  ASSERT_EQ(m->weaponPrice.size(), defs.size());
  ASSERT_EQ(m->weaponName.size(), defs.size());
  ASSERT_EQ(m->weaponUnlockAt.size(), defs.size());
  ASSERT_EQ(m->weaponTemplates.size(), defs.size());
  int thrown = 0, unannounced = 0;
  for (size_t i = 0; i < defs.size(); ++i) {
    SCOPED_TRACE(defs[i].key);
    EXPECT_EQ(m->weaponPrice[i], defs[i].price);
    EXPECT_EQ(m->weaponName[i], defs[i].name);
    EXPECT_EQ(m->weaponUnlockAt[i], defs[i].unlockAt);
    ASSERT_TRUE(defs[i].tmpl);
    EXPECT_EQ(m->weaponTemplates[i], defs[i].tmpl);
    EXPECT_EQ(m->weaponDef(static_cast<int>(i)), &defs[i]);
    thrown += defs[i].thrown();
    unannounced += !defs[i].announced;
    // A gun's pace is the catalogue's: the placed gun takes it.
    EXPECT_EQ(defs[i].fireInterval > 0.0f, defs[i].kind == game::WeaponKind::Gun);
  }
  EXPECT_EQ(thrown, 4);
  EXPECT_EQ(unannounced, 1);
  EXPECT_FALSE(m->weaponCatalogue->find(weaponId("Knives"))->announced);
  EXPECT_EQ(m->weaponDef(-1), nullptr);
  EXPECT_EQ(m->weaponDef(static_cast<int>(defs.size())), nullptr);
}

// A catalogue in a content folder of its own, next to one template it may name.
class CatalogueDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bonecrux_defs_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Weapons");
    std::ofstream(root_ / "Weapons" / "Stick.json") << R"({"name": "Stick"})";
  }
  void TearDown() override { fs::remove_all(root_); }

  /// Loads `text` as Weapons/Catalogue; the loader's message, empty when it loaded.
  std::string load(const std::string& text, std::shared_ptr<game::WeaponDefs>* out = nullptr) {
    std::ofstream(root_ / "Weapons" / "Catalogue.json") << text;
    eng::ContentLibrary lib(root_);
    game::registerWeaponDefs(lib);
    std::string error;
    auto defs = lib.load<game::WeaponDefs>(game::kWeaponCatalogPath, &error);
    if (out) *out = defs;
    EXPECT_EQ(defs == nullptr, !error.empty()) << error;
    return error;
  }

  fs::path root_;
};

TEST_F(CatalogueDocument, AGoodOneLoadsWithItsKindsAndDefaults) {
  std::shared_ptr<game::WeaponDefs> defs;
  EXPECT_EQ(load(R"({"kind": "WeaponCatalogue", "weapons": [
    {"key": "Stick", "name": "Big Stick", "kind": "melee", "price": 0, "unlockAt": 3,
     "template": "Weapons/Stick"},
    {"key": "Pebble", "name": "Pebble", "kind": "knife", "price": 5, "unlockAt": 1,
     "template": "Weapons/Stick", "announced": false},
    {"key": "Pea", "name": "Pea Shooter", "kind": "gun", "price": 9, "unlockAt": 2,
     "template": "Weapons/Stick", "fireInterval": 0.5}]})",
                 &defs),
            "");
  ASSERT_TRUE(defs);
  ASSERT_EQ(defs->size(), 3u);
  EXPECT_EQ(defs->weapons[0].name, "Big Stick");
  EXPECT_TRUE(defs->weapons[0].held());
  EXPECT_TRUE(defs->weapons[0].announced);
  EXPECT_TRUE(defs->weapons[1].thrown());
  EXPECT_FALSE(defs->weapons[1].announced);
  EXPECT_EQ(defs->weapons[2].kind, game::WeaponKind::Gun);
  EXPECT_FLOAT_EQ(defs->weapons[2].fireInterval, 0.5f);
  EXPECT_TRUE(defs->weapons[2].tmpl);
}

TEST_F(CatalogueDocument, AFaultNamesTheFileTheLineThePlaceAndWhatWasExpected) {
  const std::string good =
      R"("key": "Stick", "name": "Stick", "kind": "melee", "unlockAt": 1, "template": "Weapons/Stick")";
  struct Case {
    std::string weapons;  // the list's text
    std::string says;     // part of the message
  };
  const Case cases[] = {
      {"[]", "/weapons: expected a list of weapons"},
      {"[{" + good + R"(, "price": -5}])", "/weapons/0/price: expected a whole number from 0"},
      {"[{" + good + R"(, "price": 2.5}])", "/weapons/0/price: expected a whole number"},
      {R"([{"key": "Stick", "name": "Stick", "kind": "melee", "price": 1, "template": "Weapons/Stick"}])",
       "/weapons/0/unlockAt: missing 'unlockAt'"},
      {R"([{"key": "S", "name": "S", "kind": "laser", "price": 1, "unlockAt": 1, "template": "Weapons/Stick"}])",
       "/weapons/0/kind: 'laser' is no weapon kind"},
      {R"([{"key": "S", "name": "S", "kind": "gun", "price": 1, "unlockAt": 1, "template": "Weapons/Stick"}])",
       "/weapons/0/fireInterval: missing 'fireInterval'"},
      {"[{" + good + R"(, "price": 1, "fireInterval": 0.2}])",
       "/weapons/0/fireInterval: a melee does not fire"},
      {R"([{"key": "S", "name": "S", "kind": "melee", "price": 1, "unlockAt": 1, "template": "Weapons/Nothing"}])",
       "/weapons/0/template: the template 'Weapons/Nothing' does not load"},
      {"[{" + good + R"(, "price": 1, "picture": "Weapons/Pictures/None"}])",
       "/weapons/0/picture: no picture 'Weapons/Pictures/None'"},
      {"[{" + good + R"(, "price": 1, "prize": 3}])", "/weapons/0/prize: unknown member 'prize'"},
      {"[{" + good + R"(, "price": 1}, {)" + good + R"(, "price": 2}])",
       "/weapons/1/key: 'Stick' is also weapon 0's key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapons);
    const std::string error =
        load("{\"kind\": \"WeaponCatalogue\",\n \"weapons\": " + c.weapons + "}");
    EXPECT_NE(error.find("Weapons/Catalogue.json:2: " + c.says), std::string::npos) << error;
  }
}

}  // namespace
