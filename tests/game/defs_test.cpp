// The definition documents: the shipped weapon catalogue as the game reads it, and what a
// catalogue with a fault says (file, line, where and what was expected).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/ui/widgets.h"
#include "game/characters/characterBubble.h"
#include "game/defs/level_schedule.h"
#include "game/defs/weapon_def.h"
#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs against the game's own shipped content through the fixture; the document suites below write
// their own files instead.
class Definitions : public GameFixture {};

TEST_F(Definitions, TheGameScenesViewsOfTheWeaponsAreTheCatalogues) {
  openGame();
  const game::gameManager* m = gm();
  ASSERT_TRUE(m->weaponCatalogue);
  const auto& defs = m->weaponCatalogue->weapons;
  // The floor keeps an empty catalogue from passing, since the loop below would then check
  // nothing.
  ASSERT_GE(defs.size(), 12u);
  EXPECT_EQ(m->weapon_list.size(), defs.size());
  // These four sizes are asserted, not just expected, because the loop indexes each list by the
  // catalogue's index and a shorter one would be read past its end.
  ASSERT_EQ(m->weapons().weaponPrice.size(), defs.size());
  ASSERT_EQ(m->weapons().weaponName.size(), defs.size());
  ASSERT_EQ(m->weapons().weaponUnlockAt.size(), defs.size());
  ASSERT_EQ(m->weapons().weaponTemplates.size(), defs.size());
  int thrown = 0, unannounced = 0;
  for (size_t i = 0; i < defs.size(); ++i) {
    SCOPED_TRACE(defs[i].key);
    EXPECT_EQ(m->weapons().weaponPrice[i], defs[i].price);
    EXPECT_EQ(m->weapons().weaponName[i], defs[i].name);
    EXPECT_EQ(m->weapons().weaponUnlockAt[i], defs[i].unlockAt);
    ASSERT_TRUE(defs[i].tmpl);
    EXPECT_EQ(m->weapons().weaponTemplates[i], defs[i].tmpl);
    // Compares addresses: weaponDef hands out the catalogue's own entry, not a copy of it.
    EXPECT_EQ(m->weaponDef(static_cast<int>(i)), &defs[i]);
    // Each bool adds 0 or 1, so the sums are counts for the checks after the loop.
    thrown += defs[i].thrown();
    unannounced += !defs[i].announced;
    // A gun's pace is the catalogue's: the placed gun takes it.
    EXPECT_EQ(defs[i].fireInterval > 0.0f, defs[i].kind == game::WeaponKind::Gun);
  }
  // Exact counts: adding a thrown or unannounced weapon to the shipped catalogue means changing
  // these numbers too.
  EXPECT_EQ(thrown, 4);
  EXPECT_EQ(unannounced, 1);
  // Together with the count of 1 above, this makes Knives the one weapon that is not announced.
  EXPECT_FALSE(m->weaponCatalogue->find(weaponId("Knives"))->announced);
  // Both ends of the range: one before the first and one past the last give null, not a
  // neighbouring entry.
  EXPECT_EQ(m->weaponDef(-1), nullptr);
  EXPECT_EQ(m->weaponDef(static_cast<int>(defs.size())), nullptr);
}

// A catalogue in a content folder of its own, next to one template it may name.
class CatalogueDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("bonecrux_defs_test_" + std::to_string(getpid()));
    // Clears what an interrupted run with the same id may have left, so each test starts from a
    // known folder.
    fs::remove_all(root_);
    fs::create_directories(root_ / "Weapons");
    // The one template the catalogue texts can name; they refer to it as Weapons/Stick, without
    // the extension.
    std::ofstream(root_ / "Weapons" / "Stick.json") << R"({"name": "Stick"})";
  }
  void TearDown() override { fs::remove_all(root_); }

  /// Loads `text` as Weapons/Catalogue; the loader's message, empty when it loaded.
  std::string load(const std::string& text, std::shared_ptr<game::WeaponDefs>* out = nullptr) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the library reads it.
    std::ofstream(root_ / "Weapons" / "Catalogue.json") << text;
    // A new library for each call, so a test that loads several texts never gets a result kept
    // from an earlier one.
    eng::ContentLibrary lib(root_);
    game::registerWeaponDefs(lib);
    std::string error;
    auto defs = lib.load<game::WeaponDefs>(game::kWeaponCatalogPath, &error);
    // The shared pointer lets the definitions outlive the library, which is destroyed on return.
    if (out) *out = defs;
    // Holds for each load: either there are definitions and no message, or a message and no
    // definitions.
    EXPECT_EQ(defs == nullptr, !error.empty()) << error;
    return error;
  }

  fs::path root_;
};

TEST_F(CatalogueDocument, AGoodOneLoadsWithItsKindsAndDefaults) {
  std::shared_ptr<game::WeaponDefs> defs;
  // One weapon of each kind. Stick leaves out "announced" and must come out true, Pebble sets it
  // to false, and only the gun gives a fireInterval. A price of 0 is accepted.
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
  // The members that most cases share, without braces or price, so that a case can append its own
  // price and fault.
  const std::string good =
      R"("key": "Stick", "name": "Stick", "kind": "melee", "unlockAt": 1, "template": "Weapons/Stick")";
  struct Case {
    std::string weapons;  // the list's text
    std::string says;     // part of the message
  };
  // One fault to a case, so the message can only be about that one. Places count from 0:
  // /weapons/1/key is the second weapon. fireInterval is checked both ways, required for a gun and
  // refused for a melee.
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
    // Searches instead of comparing, so the message may have a folder before the file name and
    // more detail after the expected part.
    EXPECT_NE(error.find("Weapons/Catalogue.json:2: " + c.says), std::string::npos) << error;
  }
}

TEST_F(Definitions, TheShippedScheduleHoldsTheLevelRules) {
  const game::LevelSchedule& s = state().schedule();
  // The special levels tested are each one past a multiple of five, as 41 = 8 * 5 + 1; level 1
  // fits that pattern too but is not special.
  for (int level : {6, 11, 16, 41}) EXPECT_TRUE(s.isSpecial(level)) << level;
  for (int level : {1, 5, 7, 10, 12}) EXPECT_FALSE(s.isSpecial(level)) << level;
  EXPECT_TRUE(s.isWeaponHintLevel(2));
  EXPECT_FALSE(s.isWeaponHintLevel(3));
  EXPECT_FALSE(s.hasTimer(3));
  EXPECT_TRUE(s.hasTimer(4));
  EXPECT_EQ(s.earlyBreakBones(0), 6);  // a room with no level loaded plays as level 1
  EXPECT_EQ(s.earlyBreakBones(1), 6);
  EXPECT_EQ(s.earlyBreakBones(3), 3);
  EXPECT_EQ(s.earlyBreakBones(4), 0);
  EXPECT_TRUE(s.attackPanel.covers(5));
  EXPECT_FALSE(s.attackPanel.covers(4));
  EXPECT_TRUE(s.characterBubble.covers(4));
  EXPECT_FALSE(s.characterBubble.covers(3));
}

// The level that loads follows the schedule it is given, not numbers of its own.
TEST_F(Definitions, ALevelIsLaidOutByTheSchedule) {
  // Changes a copy, so the shipped schedule keeps its values.
  auto custom = std::make_shared<game::LevelSchedule>(state().schedule());
  custom->tutorialLevels = {};
  custom->timerFrom = 2;
  custom->attackPanel = {2, game::LevelRun::Parity::All};
  custom->weaponHintLevel = 3;
  // Must come before openGame, which lays the level out from the schedule in place at that time.
  state().setSchedule(custom);
  prefs->setInt("level", 2);
  openGame();
  game::gameManager* m = gm();
  // The schedule now allows a timer on level 2, but the timer_on tunable still decides whether
  // there is one.
  EXPECT_EQ(m->isTimerLevel, tunables().timer_on);
  EXPECT_TRUE(m->attackPanel->activeSelf());
  EXPECT_FALSE(m->characterBubble->object().activeSelf());
  EXPECT_FALSE(m->tutorialPanel->activeSelf());
  // Level 2 is no longer the weapons' lesson: the weapon button grows in at the start.
  tap(screenCentre(*m->welcomeScreen->object().find("StartButton")));
  step(40);
  EXPECT_GT(m->weaponeCenterButton->transform().localScale().x, 0.99f);
}

class ScheduleDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // A different prefix from the catalogue suite's, so the two never clear each other's folder.
    root_ = fs::temp_directory_path() / ("bonecrux_schedule_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Levels");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string load(const std::string& text) {
    std::ofstream(root_ / "Levels" / "Schedule.json") << text;
    eng::ContentLibrary lib(root_);
    game::registerLevelSchedule(lib);
    std::string error;
    auto s = lib.load<game::LevelSchedule>(game::kLevelSchedulePath, &error);
    EXPECT_EQ(s == nullptr, !error.empty()) << error;
    return error;
  }

  fs::path root_;
};

TEST_F(ScheduleDocument, TheShippedOneLoadsAndAFaultNamesTheLineThePlaceAndWhatWasExpected) {
  std::ifstream in(eng::ContentLibrary::defaultRoot() / "Levels" / "Schedule.json");
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that did not open reads as empty text, so this stops the test before the cases search
  // it.
  ASSERT_FALSE(shipped.empty());
  // The unchanged text has to load first; only then can a failure below be put down to the swapped
  // line.
  EXPECT_EQ(load(shipped), "");
  // Each case swaps one member's line of the shipped document.
  struct Case {
    // The member whose line is replaced, the whole new line with its comma, and the message
    // expected after the line number.
    std::string member, line, says;
  };
  const Case cases[] = {
      {"timerFrom", R"( "timerFrom": "four",)", "/timerFrom: expected a whole number from 0"},
      {"specialEvery", R"( "specialEvery": 1,)", "/specialEvery: expected a whole number from 2"},
      {"tutorialLevels", R"( "tutorialLevels": [1, 0],)",
       "/tutorialLevels/1: expected a whole number from 1"},
      {"attackPanel", R"( "attackPanel": {"from": 4, "levels": "prime"},)",
       "/attackPanel/levels: 'prime': expected \"all\", \"odd\" or \"even\""},
      {"earlyProgress", R"( "earlyProgress": 1.5,)", "/earlyProgress: expected a share"},
      {"earlyBreaks", R"( "earlyBreaks": [{"upTo": 3, "bones": 3}, {"upTo": 1, "bones": 6}],)",
       "/earlyBreaks/1/upTo: 1 is not above the level before it (3)"},
      {"weaponHintLevel", R"( "weaponHintLevl": 2,)", "/weaponHintLevl: unknown member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    std::string text = shipped;
    // The quotes are part of the search, so a longer name that contains this one does not match.
    // The swap relies on the shipped file keeping each of these members on a single line.
    const size_t at = text.find("\"" + c.member + "\"");
    ASSERT_NE(at, std::string::npos);
    // With no line break before the member, rfind gives npos, and adding 1 wraps to 0, the start
    // of the text.
    const size_t start = text.rfind('\n', at) + 1;
    // The line break at end is not replaced, so the lines after it keep their numbers.
    size_t end = text.find('\n', at);
    std::string line = c.line;
    if (text[end - 1] != ',') line.pop_back();  // the last member has no comma
    const int lineNo = 1 + static_cast<int>(std::count(text.begin(), text.begin() + start, '\n'));
    text.replace(start, end - start, line);
    const std::string error = load(text);
    EXPECT_NE(error.find("Levels/Schedule.json:" + std::to_string(lineNo) + ": " + c.says),
              std::string::npos)
        << error;
  }
}

}  // namespace
