// Saved progress read back from whatever a player's store holds: values outside their
// range or of another type are read as the nearest sound value with one warning, the
// store is left as it was, and the game loads a playable level.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "game/services/saved_progress.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;
using game::SavedProgress;
namespace prefs = game::prefs;

// Every entry of a store as "key=type:value", to compare before and after.
std::vector<std::string> dump(const eng::PreferenceStore& store) {
  // The type is part of each text, so a value rewritten as another type, such as 7 turned into
  // "7", also counts as a change.
  std::vector<std::string> out;
  for (const eng::PreferenceEntry& e : store.entries())
    out.push_back(e.key + "=" + std::string(eng::preferenceTypeName(e.type())) + ":" +
                  e.valueText());
  return out;
}

int warningsAbout(std::string_view key) {
  // The key is searched for with its quotes, because one key can be part of another: "_charId"
  // also occurs in "temp_charId", but '_charId' with quotes doesn't.
  std::string quoted = "'";
  quoted += key;
  quoted += '\'';
  int n = 0;
  for (const eng::LogLine& line : eng::Log::get().lines())
    if (line.warning && line.text.find(quoted) != std::string::npos) ++n;
  return n;
}

class SavedProgressRead : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is shared by the whole process. Clearing it keeps lines of earlier tests out of the
    // counts, and TearDown() turns the echo back on for the tests that follow.
    eng::Log::get().setEcho(false);
    eng::Log::get().clear();
  }
  void TearDown() override { eng::Log::get().setEcho(true); }
  eng::MemoryPreferenceStore store;
  // `progress` works on `store`, so it must stay declared after it: members are built in order of
  // declaration and destroyed in reverse.
  SavedProgress progress{store};
};

TEST_F(SavedProgressRead, UnsoundValuesReadAsTheNearestSoundOneWithOneWarning) {
  struct Case {
    const char* key;
    eng::PreferenceValue stored;
    std::function<std::string(const SavedProgress&)> read;
    std::string expected;
  };
  auto intOf = [](const game::IntKey& k) {
    // The key is captured by reference, so only keys that outlive the case table may be passed, as
    // the prefs constants do.
    return [&k](const SavedProgress& p) { return std::to_string(p.get(k)); };
  };
  auto floatOf = [](const game::FloatKey& k) {
    return [&k](const SavedProgress& p) { return fmt::format("{}", p.get(k)); };
  };
  // A roster of 30 makes 0 to 29 the sound character ids, so the 30 used below is the first one
  // past the end.
  progress.setRosterSize(30);
  // Numbers outside a range go to its nearest end, so level -4 reads as 1. A value of the wrong
  // type reads as the default and isn't converted: the text "7" gives level 1 and the integer 3
  // gives progress 0. Character ids past the roster go to 0 or -1, not to the last character.
  const Case cases[] = {
      {"level", -4, intOf(prefs::kLevel), "1"},
      {"level", -60, intOf(prefs::kLevel), "1"},
      {"level", 0, intOf(prefs::kLevel), "1"},
      {"level", INT_MAX, intOf(prefs::kLevel), std::to_string(prefs::kMaxLevel)},
      {"level", std::string("7"), intOf(prefs::kLevel), "1"},
      {"level", std::string("\xff\n\"7"), intOf(prefs::kLevel), "1"},
      {"level", 2.5f, intOf(prefs::kLevel), "1"},
      {"_charId", 30, intOf(prefs::kCharId), "0"},
      {"_charId", -2, intOf(prefs::kCharId), "0"},
      {"temp_charId", 30, intOf(prefs::kTempCharId), "-1"},
      {"temp_charId", -5, intOf(prefs::kTempCharId), "-1"},
      {"_countBoss", INT_MAX, intOf(prefs::kCountBoss), std::to_string(prefs::kMaxCount)},
      {"_coins", -100, intOf(prefs::kCoins), "0"},
      {"_charChoosenCount", INT_MAX, intOf(prefs::kCharChoosenCount), "3"},
      {"_nextUnlockCharacter", -1, intOf(prefs::kNextUnlockCharacter), "0"},
      {"_charProgress", 1.75f, floatOf(prefs::kCharProgress), "1"},
      {"_charProgress", -0.5f, floatOf(prefs::kCharProgress), "0"},
      {"_charProgress", std::numeric_limits<float>::quiet_NaN(), floatOf(prefs::kCharProgress),
       "0"},
      {"_charProgress", 3, floatOf(prefs::kCharProgress), "0"},
      {"_unlockedCharIds", 5,
       [](const SavedProgress& p) {
         // The string is wrapped in quotes because the warning prints it that way, and the same
         // expected text is searched for in the log line.
         std::string s = "\"";
         s += p.get(prefs::kUnlockedCharIds);
         s += '"';
         return s;
       },
       "\",0\""},
      {"_isMasterLevelBOSS", std::string("1"),
       [](const SavedProgress& p) { return std::to_string(p.get(prefs::kIsMasterLevelBoss)); },
       "0"},
  };
  for (const Case& c : cases) {
    // The same `progress` serves all cases, so a key that already warned for one bad value, such
    // as level -4, must warn again for the next, -60.
    eng::Log::get().clear();
    store.deleteAll();
    store.write(c.key, c.stored);
    // An unrelated entry makes sure that a read which wrote or removed other keys would show in
    // the comparison.
    store.setInt("untouched", 5);
    const std::vector<std::string> before = dump(store);
    SCOPED_TRACE(before.front());
    EXPECT_EQ(c.read(progress), c.expected);
    EXPECT_EQ(c.read(progress), c.expected);
    EXPECT_EQ(dump(store), before) << "reading wrote to the store";
    ASSERT_EQ(warningsAbout(c.key), 1) << "one warning, however often it is read";
    const std::string& line = eng::Log::get().lines().back().text;
    EXPECT_NE(line.find(eng::PreferenceEntry{c.key, c.stored}.valueText()), std::string::npos)
        << line;
    EXPECT_NE(line.find("read as " + c.expected), std::string::npos) << line;
    // Only printable ASCII may reach the log. The case with a 0xff byte and a line break tests
    // this; where char is signed, 0xff is negative and fails the lower bound.
    EXPECT_TRUE(
        std::all_of(line.begin(), line.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; }))
        << "saved bytes reach the log unescaped: " << line;
  }
}

TEST_F(SavedProgressRead, SoundValuesAndAbsentKeysReadQuietly) {
  progress.setRosterSize(30);
  EXPECT_EQ(progress.get(prefs::kLevel), 1);
  EXPECT_EQ(progress.get(prefs::kTempCharId), -1);
  EXPECT_EQ(progress.get(prefs::kCountBonus), 1);
  EXPECT_EQ(progress.get(prefs::kUnlockedCharIds), ",0");
  // These are the outermost values still allowed: the highest level, the last of 30 characters, -1
  // for the keys that accept it, and a progress of exactly 1. None of them may leave a line in the
  // log.
  store.setInt("level", prefs::kMaxLevel);
  store.setInt("_charId", 29);
  store.setInt("temp_charId", -1);
  store.setInt("enemy_plateform_name", -1);
  store.setFloat("_charProgress", 1.0f);
  EXPECT_EQ(progress.get(prefs::kLevel), prefs::kMaxLevel);
  EXPECT_EQ(progress.get(prefs::kCharId), 29);
  EXPECT_EQ(progress.get(prefs::kTempCharId), -1);
  EXPECT_EQ(progress.get(prefs::kEnemyPlateformName), -1);
  EXPECT_EQ(progress.get(prefs::kCharProgress), 1.0f);
  EXPECT_TRUE(eng::Log::get().lines().empty());
}

TEST_F(SavedProgressRead, WritesStayInRangeAndAddingCannotOverflow) {
  progress.set(prefs::kCharProgress, 1.05f);
  EXPECT_EQ(store.getFloat("_charProgress", -1.0f), 1.0f);
  progress.set(prefs::kLevel, 0);
  EXPECT_EQ(store.getInt("level"), 1);
  // The huge value goes into the store directly, since set() would have limited it. Adding 1 to a
  // raw INT_MAX would overflow, so add() has to start from the value brought into range.
  store.setInt("_countBoss", INT_MAX);
  progress.add(prefs::kCountBoss, 1);
  EXPECT_EQ(store.getInt("_countBoss"), prefs::kMaxCount);
  store.setInt("_coins", prefs::kMaxCount - 10);
  // Ten below the limit plus 1000 would end 990 above it, so the sum must stop at kMaxCount.
  progress.add(prefs::kCoins, 1000);
  EXPECT_EQ(store.getInt("_coins"), prefs::kMaxCount);
}

// ---- The game on the real content ----------------------------------------------------------

class SavedProgressGame : public GameFixture {};

TEST_F(SavedProgressGame, ABadSavedLevelLoadsLevelOneAndLeavesTheStoreAlone) {
  for (int stored : {-60, -4, -3, 0, INT_MAX}) {
    SCOPED_TRACE(stored);
    makeWorld();
    eng::Log::get().clear();
    prefs->setInt("level", stored);
    openGame(5);
    gameManager* m = gm();
    ASSERT_NE(m, nullptr);
    // In these tests `prefs` followed by an arrow is the fixture's store, while before :: it names
    // the namespace, because C++ looks only for namespaces and types there.
    const int expected = stored < 1 ? 1 : prefs::kMaxLevel;
    EXPECT_EQ(state().level, expected);
    ASSERT_TRUE(m->spawnedLevel) << m->spawnedLevelPath << " did not load";
    EXPECT_TRUE(m->spawnedLevel->find("room/wall-Left") != nullptr);
    EXPECT_EQ(prefs->getInt("level"), stored);
    EXPECT_EQ(warningsAbout("level"), 1);
  }
}

TEST_F(SavedProgressGame, ACharacterPastTheRosterPlaysCharacterZero) {
  struct Case {
    const char* key;
    int stored;
  };
  for (const Case c : {Case{"_charId", 1000}, Case{"_charId", -3}, Case{"temp_charId", 1000}}) {
    SCOPED_TRACE(c.key);
    makeWorld();
    eng::Log::get().clear();
    prefs->setInt(c.key, c.stored);
    openGame(5);
    game::Player* p = player();
    ASSERT_NE(p, nullptr);
    // An out-of-range temp_charId reads as -1 and not as 0, yet with no sound choice saved the
    // game must still end up with the first player.
    EXPECT_EQ(p, gm()->player_list.at(0).get());
    EXPECT_TRUE(p->object().activeInHierarchy());
    EXPECT_EQ(prefs->getInt(c.key), c.stored) << "reading changed the store";
    EXPECT_EQ(warningsAbout(c.key), 1);
  }
}

TEST_F(SavedProgressGame, CharacterProgressStaysWithinOne) {
  prefs->setFloat("_charProgress", 0.9f);
  openGame();
  // 0.9 + 0.35 would make 1.25. The new progress is saved only with the reward, so
  // creditLevelReward() has to follow before the store is read.
  gm()->SetCharacterProgression(0.35f);
  gm()->creditLevelReward(0);
  // The default of -1 makes a missing entry fail the lower bound.
  const float saved = prefs->getFloat("_charProgress", -1.0f);
  EXPECT_GE(saved, 0.0f);
  EXPECT_LE(saved, 1.0f);
}

TEST_F(SavedProgressGame, HugeCountersAndTheLastLevelDoNotOverflowOnAWin) {
  prefs->setInt("level", 11);
  prefs->setInt("_isMasterLevelBOSS", 1);
  prefs->setInt("lastBonusPlayed", 6);
  prefs->setInt("_countBoss", INT_MAX);
  prefs->setInt("_countMultiplier", INT_MAX);
  prefs->setInt("bossLevelIndex", INT_MAX);
  openGame(150);
  // The saved values may lead to a boss or a multiplier level. Both counters start at INT_MAX, and
  // the one belonging to the level that came up is checked.
  const bool boss = state().isBossLevel;
  ASSERT_TRUE(boss || state().isMultiplierLevel);
  gm()->startGame();
  gm()->levelComplete(0.0f);
  step(3);
  gm()->creditLevelReward(0);
  EXPECT_EQ(prefs->getInt(boss ? "_countBoss" : "_countMultiplier"), prefs::kMaxCount);
  EXPECT_EQ(prefs->getInt("bossLevelIndex"), prefs::kMaxCount);

  makeWorld();
  prefs->setInt("level", INT_MAX);
  openGame();
  gm()->startGame();
  gm()->levelComplete(0.0f);
  step(3);
  gm()->creditLevelReward(0);
  // The oversized level is played as kMaxLevel, and winning it must not save kMaxLevel + 1.
  EXPECT_EQ(prefs->getInt("level"), prefs::kMaxLevel);
}

}  // namespace
