// Level loading on the real game scene: the special-level schedule, room choice, the
// early levels, the camera's field of view, the strip and the developer jumps.
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/characters/characterBubble.h"
#include "game/flow/camFollow.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

// Loads levels on the real game scene and checks what each load chooses: the kind of level, the
// room or bonus content, and the interface, camera and player set up for it. Tests write saved
// values into prefs before openGame or reload, because a load decides from what is stored at that
// moment. Jumps and restarts finish some frames later, so those tests wait in stepUntilReloaded
// before they look. A reload replaces the game manager, so gm() is asked again afterwards, while
// some flags in state() carry over. The helpers turn the kind flags and the active bonus content
// into strings that can be compared with tables.
class FlowLoading : public GameFixture {
 protected:
  // Goes straight to the load with no closing wipe, so the kind flags in state() stay as the
  // caller left them. Use stepUntilReloaded instead after a call that starts its own reload.
  void reload() {
    world->loadSceneNow(firstScene);
    step();
  }

  // The first set flag wins, so a level carrying both bonus flags reads as "bonus-hit". No flag at
  // all means a normal level.
  std::string kindNow() const {
    if (state().isBonusHitLevel) return "bonus-hit";
    if (state().isBonusLevel) return "bonus";
    if (state().isBossLevel) return "boss";
    if (state().isMultiplierLevel) return "multiplier";
    return "normal";
  }

  // The one active "Bonus-..." child of the bonus room, or "".
  std::string activeBonusChild() const {
    // Names are appended rather than returned at the first match: if two were active the result
    // would be something like "Bonus-0Bonus-1", which equals no expected content and fails the
    // comparison.
    std::string found;
    if (!gm()->spawnedLevel) return found;
    for (eng::Object* c : gm()->spawnedLevel->children())
      if (c->name().rfind("Bonus-", 0) == 0 && c->activeSelf()) found += c->name();
    return found;
  }

  // What the level-complete sequence leaves behind after a boss or multiplier win.
  void recordBossTypeWin(int level) {
    // All three values move together. The index steps to the next boss entry, the level number
    // marks this special level as done, and the flipped flag makes boss and multiplier levels take
    // turns. The level itself is not advanced, so the same number loads next as a normal level.
    gm()->setbossLevelIndex(gm()->bossLevelIndex() + 1);
    gm()->setlastMasterLevel(level);
    gm()->setmasterLevel_IS_BOSS(!gm()->masterLevel_IS_BOSS());
  }
};

// One special level as the schedule test sees it. The defaulted comparison covers all three
// fields, which lets two whole vectors be compared in a single expectation.
struct Special {
  int level;
  std::string kind;
  std::string content;
  bool operator==(const Special&) const = default;
};

// Lets GoogleTest print a readable entry such as {6, bonus, Bonus-0} when the schedules differ. It
// has to stay in the same namespace as Special to be found.
std::ostream& operator<<(std::ostream& os, const Special& s) {
  return os << "{" << s.level << ", " << s.kind << ", " << s.content << "}";
}

// Fresh saved data, every level won at the first try, levels 1 to 130.
TEST_F(FlowLoading, SpecialLevelScheduleOverTheFirst130Levels) {
  // Special levels come every five levels from 6 on. Up to 61 the kinds repeat in the order bonus,
  // boss, bonus-hit, multiplier, so each kind returns after 20 levels.
  std::vector<Special> expected = {
      {6, "bonus", "Bonus-0"},        {11, "boss", "Levels/Level-9"},
      {16, "bonus-hit", "Bonus-Hit"}, {21, "multiplier", "Levels/Level-Multiplier"},
      {26, "bonus", "Bonus-1"},       {31, "boss", "Levels/Level-8"},
      {36, "bonus-hit", "Bonus-Hit"}, {41, "multiplier", "Levels/Level-Multiplier"},
      {46, "bonus", "Bonus-2"},       {51, "boss", "Levels/Level-5"},
      {56, "bonus-hit", "Bonus-Hit"}, {61, "multiplier", "Levels/Level-Multiplier"},
  };
  // From 66 every other special level is bonus-type with content drawn with the seed
  // bonusLevelId (6, 7, ...); the boss-type ones keep following the table until 131.
  int bonusId = 6;
  // Used in order at levels 71, 91 and 111, the only three for which the boss branch below is
  // taken. Extending the loop to 131 would read past the end of this array.
  const char* bossRooms[] = {"Levels/Level-6", "Levels/Level-10", "Levels/Level-1"};
  // Bonus-type levels are 66, 76, up to 126, and the rest alternate. For example, 71 gives (71 -
  // 66) % 10 = 5 and (71 - 71) % 20 = 0, so boss; 81 gives 5 and 10, so multiplier.
  for (int level = 66, boss = 0; level <= 126; level += 5) {
    if ((level - 66) % 10 == 0) {
      // An entry of -1 stands for the bonus-hit room, and any other entry n for the child
      // "Bonus-n". The id grows by one per bonus-type level, so levels 66 to 126 use ids 6 to 12.
      const int entry = game::bonusTableEntry(bonusId++);
      expected.push_back(entry == -1 ? Special{level, "bonus-hit", "Bonus-Hit"}
                                     : Special{level, "bonus", "Bonus-" + std::to_string(entry)});
    } else if ((level - 71) % 20 == 0) {
      expected.push_back({level, "boss", bossRooms[boss++]});
    } else {
      expected.push_back({level, "multiplier", "Levels/Level-Multiplier"});
    }
  }

  std::vector<Special> seen;
  openGame();
  // Reaching level 131 takes 130 normal loads plus 25 special ones, 155 in all. The limit of 400
  // only stops a level that never advances from looping for ever; the final comparison then fails.
  for (int loads = 0; loads < 400; ++loads) {
    const int level = state().level;
    if (level > 130) break;
    const std::string kind = kindNow();
    ASSERT_TRUE(gm()->spawnedLevel) << "level " << level << " loaded no room";
    if (kind == "normal") {
      // levelId counts from zero and the room names from one, hence the + 1.
      EXPECT_EQ(gm()->spawnedLevelPath, "Levels/Level-" + std::to_string(gm()->levelId + 1));
      EXPECT_EQ(gm()->levelId, game::roomIndexForLevel(level));
      prefs->setInt("level", level + 1);
    } else {
      // Bonus kinds are told apart by the active child inside their room, boss and multiplier
      // levels by the room's own path. The saved level stays put, so the same number is loaded
      // again and must come back as a normal level.
      seen.push_back(
          {level, kind,
           kind == "bonus" || kind == "bonus-hit" ? activeBonusChild() : gm()->spawnedLevelPath});
      if (kind == "boss" || kind == "multiplier") recordBossTypeWin(level);
    }
    // A kind flag still set would carry into the next load, which is just what the developer jumps
    // rely on, and the level would not be chosen from the saved data.
    state().clearLevelKinds();  // what the closing wipe does
    reload();
  }
  EXPECT_EQ(seen, expected);
}

// Level 11 still maps to room 11, while level 12 draws from rooms 4 to 11. The draw depends on the
// level alone, so retrying a level shows the same room.
TEST_F(FlowLoading, RoomsBelowTwelveAreInOrderAndTwelveIsAlwaysTheSame) {
  prefs->setInt("level", 11);
  prefs->setInt("lastBonusPlayed", 11);  // its special level is behind
  openGame();
  EXPECT_EQ(gm()->spawnedLevelPath, "Levels/Level-11");

  prefs->setInt("level", 12);
  reload();
  const std::string first = gm()->spawnedLevelPath;
  const int room = gm()->levelId + 1;
  EXPECT_GE(room, 4);
  EXPECT_LE(room, 11);
  // If the room were drawn from the shared generator, this new seed could change the choice
  // between the two loads.
  eng::Random::shared().seed(999);  // whatever the shared sequence is doing
  reload();
  EXPECT_EQ(gm()->spawnedLevelPath, first);

  // The seeded draws leave the shared sequence exactly where it was.
  eng::Random& rng = eng::Random::shared();
  rng.seed(4242);
  // The whole generator state is compared, not just the next number, so a table lookup that drew
  // from the shared sequence without restoring it would be noticed.
  const eng::Random::State before = rng.state();
  EXPECT_EQ(game::roomIndexForLevel(12), room - 1);
  (void)game::bossTableEntry(12);
  (void)game::bonusTableEntry(7);
  EXPECT_EQ(rng.state(), before);
  EXPECT_EQ(game::bonusTableEntry(7), game::bonusTableEntry(7));
}

TEST_F(FlowLoading, ALostBossLevelIsOfferedAgainAndAWonOneIsNot) {
  // Where fresh data stands after the bonus level at 6.
  prefs->setInt("level", 11);
  // The flag chooses boss over multiplier for the next such level, and the last special level
  // played, 6, leaves 11 still to come.
  prefs->setInt("_isMasterLevelBOSS", 1);
  prefs->setInt("lastBonusPlayed", 6);
  openGame();
  ASSERT_TRUE(state().isBossLevel);
  EXPECT_EQ(gm()->spawnedLevelPath, "Levels/Level-9");
  EXPECT_EQ(gm()->levelLabel->text, "BOSS LEVEL");

  gm()->restartGame();  // lost: the retry reloads the same level
  stepUntilReloaded();
  EXPECT_TRUE(state().isBossLevel);
  EXPECT_EQ(gm()->spawnedLevelPath, "Levels/Level-9");

  // The win is recorded by hand because no fight is played. The level stays 11, so what changes
  // the next load from boss to normal is this record alone.
  recordBossTypeWin(11);
  gm()->NextRestartGame();
  stepUntilReloaded();
  EXPECT_EQ(kindNow(), "normal");
  EXPECT_EQ(state().level, 11);
  EXPECT_EQ(gm()->spawnedLevelPath, "Levels/Level-11");
}

TEST_F(FlowLoading, EarlyLevelsTimerPanelsAndHints) {
  struct Case {
    int level;
    bool timer, attackPanel, bubble, tutorialPanel;
  };
  // Level 6 is left out because fresh data makes it a bonus level. The timer starts at level 4,
  // where the tutorial panel stops, and the label reads 40 seconds even on levels that have no
  // timer.
  const Case cases[] = {
      {1, false, false, false, true}, {2, false, false, false, true},
      {3, false, false, false, true}, {4, true, false, true, false},
      {5, true, true, false, false},  {8, true, false, true, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    // The level must be stored before the load. Only the first case opens the game; the others
    // reload the same world.
    prefs->setInt("level", c.level);
    if (first)
      openGame();
    else
      reload();
    first = false;
    gameManager* m = gm();
    SCOPED_TRACE("level " + std::to_string(c.level));
    EXPECT_EQ(m->levelLabel->text, "LEVEL " + std::to_string(c.level));
    EXPECT_EQ(m->isTimerLevel, c.timer);
    EXPECT_EQ(m->attackPanel->activeSelf(), c.attackPanel);
    EXPECT_EQ(m->characterBubble->object().activeSelf(), c.bubble);
    EXPECT_EQ(m->tutorialPanel->activeSelf(), c.tutorialPanel);
    EXPECT_EQ(m->timerLabel->text, "00:40s");
    EXPECT_FLOAT_EQ(m->maxTimer, 40.0f);
  }
}

TEST_F(FlowLoading, LevelThreeLiftsTheHintAndStartsAtTheTopOfTheClamp) {
  prefs->setInt("level", 3);
  openGame(2);
  gameManager* m = gm();
  EXPECT_FLOAT_EQ(m->tutorialText->transform().localPosition().y, -135.0f);
  // In yClamp, x is the lower limit and y the upper one, so the rig standing at yClamp.y is at the
  // top of its range.
  EXPECT_LT(m->camFollow->yClamp.x, m->camFollow->yClamp.y);
  EXPECT_FLOAT_EQ(m->camFollow->transform().position().y, m->camFollow->yClamp.y);
  EXPECT_EQ(m->camFollow->target.get(), m->getPlayer()->spine.get());
}

TEST_F(FlowLoading, RoomBoundsComeFromTheLevelsWalls) {
  prefs->setInt("level", 2);
  openGame();
  gameManager* m = gm();
  eng::Object* room = m->spawnedLevel.get();
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->activeInHierarchy());
  EXPECT_FLOAT_EQ(state().xBounds.x, room->find("room/wall-Left")->transform().position().x);
  EXPECT_FLOAT_EQ(state().xBounds.y, room->find("room/wall-right")->transform().position().x);
  // yBounds.x is the ceiling and yBounds.y the floor, so x is the larger of the two, the reverse
  // of xBounds, where x is the left and smaller side.
  EXPECT_FLOAT_EQ(state().yBounds.x, room->find("room/CEIL-Floor_07")->transform().position().y);
  EXPECT_FLOAT_EQ(state().yBounds.y, room->find("room/Floor-Plateform")->transform().position().y);
  EXPECT_LT(state().xBounds.x, state().xBounds.y);
  EXPECT_GT(state().yBounds.x, state().yBounds.y);
}

TEST_F(FlowLoading, ProgressStripShowsTheCurrentGroupOfFive) {
  prefs->setInt("level", 7);
  openGame();
  gameManager* m = gm();
  ASSERT_EQ(m->levelNumberLabels.size(), 5u);
  ASSERT_EQ(m->levelProgressTicks.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m->levelNumberLabels[i]->text, std::to_string(6 + i));
    // Label i shows level 6 + i, and its tick is on when that level is at most 7. So ticks 0 and
    // 1, for levels 6 and 7, are on and the other three are off.
    EXPECT_EQ(m->levelProgressTicks[i]->activeSelf(), 5 + i < 7) << "tick " << i;
  }
  EXPECT_EQ(state().curEnvtIndex, 1);
  EXPECT_EQ(m->curEnvt->sprite, m->envtImgs[1]);
  EXPECT_EQ(m->nextEnvt->sprite, m->envtImgs[2]);
  EXPECT_TRUE(m->levelProgression->activeSelf());
}

TEST_F(FlowLoading, TallScreensWidenTheView) {
  struct Case {
    eng::Vec2 screen;
    float extra;
  };
  for (const Case& c : {Case{{1080, 2160}, 10.0f}, Case{{1080, 1920}, 0.0f}}) {
    makeWorld(c.screen);
    openGame();
    gameManager* m = gm();
    // A 1080 by 2160 screen expects 60 + 10 = 70 degrees, a 1080 by 1920 one the plain 60. The
    // main camera, the rig's default view and the weapon camera must all agree, since a zoom
    // returns to the default view.
    const float expected = 60.0f + c.extra;
    EXPECT_FLOAT_EQ(m->cam->fieldOfView, expected) << c.screen.y;
    EXPECT_FLOAT_EQ(m->camFollow->defaultView, expected);
    eng::Object* weaponCam = m->camFollow->object().find("Main Camera/weaponCam");
    ASSERT_NE(weaponCam, nullptr);
    EXPECT_FLOAT_EQ(weaponCam->getComponent<eng::Camera>()->fieldOfView, expected);
  }
}

TEST_F(FlowLoading, ChangeToNextLevelWrapsAfterNine) {
  for (auto [from, to] : {std::pair{9, 1}, std::pair{3, 4}}) {
    makeWorld();
    prefs->setInt("level", from);
    openGame();
    gm()->ChangeToNextLevel();
    // The new level is stored at once, before the reload; state() shows it only after the scene
    // has loaded again.
    EXPECT_EQ(prefs->getInt("level", 0), to);
    stepUntilReloaded();
    EXPECT_EQ(state().level, to);
  }
}

TEST_F(FlowLoading, DeveloperJumpsLoadEachSpecialKindAtLevelSix) {
  struct Case {
    void (gameManager::*jump)();
    const char* kind;
    const char* content;
  };
  const Case cases[] = {
      {&gameManager::LoadBossLevel, "boss", "Levels/Level-9"},
      {&gameManager::LoadMultiplierLevel, "multiplier", "Levels/Level-Multiplier"},
      {&gameManager::LoadBonusLevel, "bonus", "Bonus-0"},
      {&gameManager::LoadBonusHitLevel, "bonus-hit", "Bonus-Hit"},
  };
  for (const Case& c : cases) {
    makeWorld();
    // Starting from 2 shows that the jump itself moves the level to 6.
    prefs->setInt("level", 2);
    openGame();
    (gm()->*c.jump)();
    stepUntilReloaded();
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(state().level, 6);
    EXPECT_EQ(kindNow(), c.kind);
    // This is a prefix test, so it holds for both "bonus" and "bonus-hit".
    const bool bonus = std::string(c.kind).rfind("bonus", 0) == 0;
    EXPECT_EQ(bonus ? activeBonusChild() : gm()->spawnedLevelPath, c.content);
  }
}

TEST_F(FlowLoading, AReloadStartsTheLevelAfreshAndKeepsItsKind) {
  prefs->setInt("level", 4);
  openGame();
  gm()->startGame();
  // Values unlike those of a new level, so the checks after the reload can tell what was reset, as
  // the bones from 7 back to 11, from what was kept.
  gm()->setBoneCount(7);
  state().isWeaponPicked = true;
  ASSERT_TRUE(state().gameStarted);
  gm()->LoadBossLevel();
  stepUntilReloaded();
  EXPECT_TRUE(state().isBossLevel) << "the developer jump's kind carries into the load";
  EXPECT_TRUE(state().isWeaponPicked) << "the weapon flags outlive the scene";
  EXPECT_FALSE(state().gameStarted) << "the new level waits for the tap";
  EXPECT_EQ(state().BoneCount(), 11);
  EXPECT_EQ(gm()->boneCountText->text, "11");
}

TEST_F(FlowLoading, BossAndBonusHitLevelsEnlargeThePlayer) {
  struct Case {
    int character;
    void (gameManager::*jump)();
    float factor;
  };
  const Case cases[] = {{0, &gameManager::LoadBossLevel, 2.0f},
                        {20, &gameManager::LoadBossLevel, 1.2f},
                        {3, &gameManager::LoadBonusHitLevel, 2.0f},
                        {3, &gameManager::LoadBonusLevel, 1.0f}};
  for (const Case& c : cases) {
    makeWorld();
    prefs->setInt("_charId", c.character);
    openGame();
    // Measured on an ordinary level and kept as copies, because the reload replaces the player.
    // They are the base sizes the enlarged level is compared with.
    const eng::Vec3 normal = gm()->getPlayer()->object().transform().localScale();
    const eng::Vec3 hand = gm()->getPlayer()->tutorial->transform().localScale();
    (gm()->*c.jump)();
    stepUntilReloaded();
    game::Player* p = gm()->getPlayer();
    SCOPED_TRACE("character " + std::to_string(c.character));
    EXPECT_EQ(p->playerScale, normal);
    EXPECT_EQ(p->tutorialScale, hand);
    EXPECT_FLOAT_EQ(p->object().transform().localScale().x, normal.x * c.factor);
    // The hand shrinks by the factor the player grows by: at 2.0 the player doubles and the hand's
    // local scale halves, so the product of the two is unchanged.
    EXPECT_FLOAT_EQ(p->tutorial->transform().localScale().x, hand.x / c.factor);
  }
}

// Seconds are rounded to the nearest whole one before printing, so 9.4 gives 09 and 9.5 gives 10.
// Whole minutes are split off, as in 75.2, which becomes 1 minute and 15 seconds.
TEST(FlowTimerText, MinutesAndRoundedSeconds) {
  EXPECT_EQ(game::timerText(40.0f), "00:40s");
  EXPECT_EQ(game::timerText(50.0f), "00:50s");
  EXPECT_EQ(game::timerText(9.4f), "00:09s");
  EXPECT_EQ(game::timerText(9.5f), "00:10s");
  EXPECT_EQ(game::timerText(75.2f), "01:15s");
  EXPECT_EQ(game::timerText(0.0f), "00:00s");
}

}  // namespace
