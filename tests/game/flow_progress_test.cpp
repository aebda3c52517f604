// Saved progress: the typed properties over the store, the id lists, the trial
// character, clearing all data.
#include <functional>
#include <string>

#include "game/services/interface_gate.h"
#include "game/services/saved_progress.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

// These tests compare gameManager's properties with the raw keys in prefs, writing on one side and
// reading on the other. Values that the load itself consumes, such as the level or the trial
// character, are stored before openGame. A reload replaces the gameManager, so code that runs
// after one calls gm() again instead of keeping the old pointer. The id list test works on plain
// strings and needs no world.
class FlowProgress : public GameFixture {};

TEST_F(FlowProgress, FreshInstallStartsAtLevelOneWithCharacterZero) {
  openGame();
  gameManager* m = gm();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(state().level, 1);
  EXPECT_EQ(m->COINS(), 0);
  EXPECT_EQ(m->characterId(), 0);
  EXPECT_TRUE(game::characterIdListContains(m->unlocked_char_IDS(), 0));
  EXPECT_FALSE(game::characterIdListContains(m->unlocked_char_IDS(), 1));
  EXPECT_TRUE(game::weaponIdListContains(m->unlocked_Weapon_IDS(), 0));
  // -1 stands for no trial character, because 0 is a real character id.
  EXPECT_EQ(m->temp_characterId(), -1);
  EXPECT_EQ(m->_charChoosenCount(), 1);
  EXPECT_EQ(m->ePlateformIndex(), -1);
  EXPECT_FALSE(m->masterLevel_IS_BOSS());
  // Defaults are not written back: only what the game sets is stored.
  EXPECT_FALSE(prefs->hasKey("_coins"));
  EXPECT_FALSE(prefs->hasKey("_unlockedCharIds"));
}

// Flags stored as ints: two of them are true only at exactly 1, the others at non-zero.
TEST_F(FlowProgress, FlagPropertiesReadTheirStoredInts) {
  openGame();
  gameManager* m = gm();
  // The readers capture m, which stays valid because nothing in the loop reloads the scene.
  struct Case {
    const char* key;
    int stored;
    std::function<bool()> read;
    bool expected;
  };
  const Case cases[] = {
      {"_isMasterLevelBOSS", 1, [m] { return m->masterLevel_IS_BOSS(); }, true},
      {"_isMasterLevelBOSS", 2, [m] { return m->masterLevel_IS_BOSS(); }, false},
      {"_spawnEnemy", 1, [m] { return m->spawnEnemyCharacter(); }, true},
      {"_spawnEnemy", 2, [m] { return m->spawnEnemyCharacter(); }, false},
      {"_spawnEnemy", -1, [m] { return m->spawnEnemyCharacter(); }, false},
      {"_isNewChar", 2, [m] { return m->isNewInCharacter(); }, true},
      {"_isNewChar", 0, [m] { return m->isNewInCharacter(); }, false},
      {"_isNewWeapon", -3, [m] { return m->isNewInWeapon(); }, true},
  };
  for (const Case& c : cases) {
    prefs->setInt(c.key, c.stored);
    EXPECT_EQ(c.read(), c.expected) << c.key << " = " << c.stored;
  }
  // The setters must store exactly 1, the one value that the strict flags accept. The fallback of
  // -9 makes a key that was never written fail the check.
  m->setmasterLevel_IS_BOSS(true);
  m->setisNewInCharacter(true);
  EXPECT_EQ(prefs->getInt("_isMasterLevelBOSS", -9), 1);
  EXPECT_EQ(prefs->getInt("_isNewChar", -9), 1);
}

// Every property reads the store on each access and writes through to its key.
TEST_F(FlowProgress, PropertiesReadAndWriteTheirKeysEveryTime) {
  openGame();
  gameManager* m = gm();
  struct IntCase {
    const char* key;
    std::function<int()> get;
    std::function<void(int)> set;
  };
  const IntCase ints[] = {
      {"_coins", [m] { return m->COINS(); }, [m](int v) { m->setCOINS(v); }},
      {"_charId", [m] { return m->characterId(); }, [m](int v) { m->setcharacterId(v); }},
      {"temp_charId", [m] { return m->temp_characterId(); },
       [m](int v) { m->settemp_characterId(v); }},
      {"_charChoosenCount", [m] { return m->_charChoosenCount(); },
       [m](int v) { m->set_charChoosenCount(v); }},
      {"_lastCharId", [m] { return m->_lastCharId(); }, [m](int v) { m->set_lastCharId(v); }},
      {"_CharProgressionIndex", [m] { return m->_CharProgressionIndex(); },
       [m](int v) { m->set_CharProgressionIndex(v); }},
      {"_nextUnlockCharacter", [m] { return m->nextUnlockCharacter(); },
       [m](int v) { m->setnextUnlockCharacter(v); }},
      {"_bonusId", [m] { return m->bonusLevelId(); }, [m](int v) { m->setbonusLevelId(v); }},
      {"lastBonusPlayed", [m] { return m->lastMasterLevel(); },
       [m](int v) { m->setlastMasterLevel(v); }},
      {"bossLevelIndex", [m] { return m->bossLevelIndex(); },
       [m](int v) { m->setbossLevelIndex(v); }},
      {"enemy_plateform_name", [m] { return m->ePlateformIndex(); },
       [m](int v) { m->setePlateformIndex(v); }},
  };
  // 2 and 3 lie in every key's range.
  for (const IntCase& c : ints) {
    // The setter is checked through the raw key first. The key is then changed to 3 behind the
    // property's back, so a getter that remembered the 2 would be caught.
    c.set(2);
    EXPECT_EQ(prefs->getInt(c.key, -100), 2) << c.key;
    prefs->setInt(c.key, 3);
    EXPECT_EQ(c.get(), 3) << c.key << " is cached";
  }
  m->setcharProgress(0.25f);
  EXPECT_FLOAT_EQ(prefs->getFloat("_charProgress", -1.0f), 0.25f);
  m->setunlocked_char_IDS(",0,4");
  EXPECT_EQ(prefs->getString("_unlockedCharIds"), ",0,4");
  // Goes the opposite way from the character list above: the key is written directly and the
  // property reads it.
  prefs->setString("_unlocked_Weapon", ",0,2");
  EXPECT_EQ(m->unlocked_Weapon_IDS(), ",0,2");
}

TEST_F(FlowProgress, CharacterIdDefaultsToZeroWhateverTheUnlockedList) {
  // The list leaves out 0 on purpose: a default taken from its first entry would give 5, and a
  // check against the list would reject 0.
  prefs->setString("_unlockedCharIds", ",5,6");
  openGame();
  EXPECT_EQ(gm()->characterId(), 0);
  // player_list is indexed by character id.
  EXPECT_EQ(gm()->getPlayer(), gm()->player_list.at(0).get());
}

TEST(FlowIdLists, MembershipFollowsEachListsRule) {
  struct Case {
    const char* list;
    int id;
    // The expected answers of characterIdListContains and weaponIdListContains for the same list
    // and id.
    bool character;
    bool weapon;
  };
  // The weapon results fit a search for the id with its leading comma: ",1" occurs inside ",0,12"
  // and so matches 12 by its first digit, while ",2" does not occur. The character rule compares
  // whole elements, so 1 is absent from that list.
  const Case cases[] = {
      {",0", 0, true, true},
      {",0", 1, false, false},
      {",0,3,3", 3, true, true},  // duplicates still count once
      {",0,3,3", 33, false, false},
      {",0,12", 1, false, true},  // the weapon rule is a substring test
      {",0,12", 2, false, false},
      {",0,12", 12, true, true},
      {",,7,", 7, true, true},  // empty elements are skipped
      {"", 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::characterIdListContains(c.list, c.id), c.character) << c.list << " " << c.id;
    EXPECT_EQ(game::weaponIdListContains(c.list, c.id), c.weapon) << c.list << " " << c.id;
  }
  // Appending does not look for the id first, so adding 3 twice gives ",0,3,3". The membership
  // functions therefore have to accept duplicates.
  EXPECT_EQ(game::idListAppend(",0", 3), ",0,3");
  EXPECT_EQ(game::idListAppend(",0,3", 3), ",0,3,3");
}

TEST_F(FlowProgress, TrialCharacterReturnsToTheSavedChoiceAtTheNextLoad) {
  // Both ids are stored before the load, and they differ so that the checks can tell which one
  // won.
  prefs->setInt("_charId", 2);
  prefs->setInt("temp_charId", 5);
  openGame();
  EXPECT_EQ(gm()->characterId(), 5);
  // The load uses up the trial id: 5 has become the current character and the key is back at -1.
  EXPECT_EQ(gm()->temp_characterId(), -1);
  EXPECT_TRUE(eng::Log::get().contains("Temp Character Id:5"));
  EXPECT_EQ(gm()->getPlayer(), gm()->player_list.at(5).get());
  // Both characters exist in player_list, so the test also checks that the saved choice, 2, is not
  // left active beside the trial one.
  EXPECT_TRUE(gm()->getPlayer()->object().activeInHierarchy());
  EXPECT_FALSE(gm()->player_list.at(2)->object().activeInHierarchy());
}

TEST_F(FlowProgress, ClearingAllDataRestartsAtLevelOneAndKeepsTheToggles) {
  prefs->setInt("level", 7);
  prefs->setInt("_coins", 900);
  openGame();
  // Confirms that the load really used level 7; otherwise finding level 1 after the clearing would
  // prove nothing.
  ASSERT_EQ(state().level, 7);
  // Both toggles are set to the opposite of their defaults, which the end of the test shows to be
  // false and true, so a reset would be noticed.
  gm()->OnIsUaBuild(true);
  gm()->DisableBlood(false);
  gm()->CleareAllData();
  // The reload takes some frames, so the state is read only after it has finished.
  stepUntilReloaded();
  EXPECT_EQ(state().level, 1);
  EXPECT_EQ(gm()->COINS(), 0);
  EXPECT_TRUE(tunables().isUaBuild);
  EXPECT_FALSE(game::Settings::of(*world)->blood());
  // The toggles survive a scene reload but not a new world.
  makeWorld();
  EXPECT_FALSE(tunables().isUaBuild) << "a new world starts from the defaults";
  EXPECT_TRUE(game::Settings::of(*world)->blood());
}

TEST_F(FlowProgress, ConstructionDefaults) {
  // Built directly, without a scene, so these are the values of the constructor alone.
  gameManager fresh;
  EXPECT_TRUE(fresh.unlockCharacterByLevel.empty());
  // -1 is needed for no selection because 0 is a weapon id, the one unlocked on a fresh install.
  EXPECT_EQ(game::WeaponCatalogue(*world).selectedWeaponeId, -1) << "no weapon is selected at first";
  EXPECT_FALSE(game::InterfaceGate().panelOpen()) << "no panel is open at first";
  EXPECT_EQ(fresh.creativeCharIndex, -1);
  EXPECT_TRUE(fresh.isUIEnabled);
  game::LevelState freshLevel;
  // The full count before a run; at 10, startGame already refuses to start one.
  EXPECT_EQ(freshLevel.BoneCount(), 11);
  EXPECT_FALSE(freshLevel.gameStarted);
}

}  // namespace
