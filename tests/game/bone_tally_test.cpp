// The bone tally on the real game: flings into the shipped rooms' hazards, what the card,
// the report and the saved best make of them, and the paths a player takes through the
// level-complete card.
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ui/text.h"
#include "game/level_objects/Obstacle.h"
#include "game/ragdoll/BestFlingsLabel.h"
#include "game/ragdoll/BoneFigure.h"
#include "game/ragdoll/BoneTally.h"
#include "game/ragdoll/TallyCard.h"
#include "game/rewards/rewardMeter.h"
#include "game/weapons/AttackPanelScript.h"
#include "game/weapons/bomb.h"
#include "tests/game/game_fixture.h"

namespace {

using game::BoneTally;
constexpr int kSecond = 60;  // frames

class BoneTallyTest : public GameFixture {
 protected:
  BoneTally& tally() const { return *BoneTally::of(*world); }

  void play(int level, bool opened = false) {
    if (!opened) {
      prefs->setInt("level", level);
      openGame(10);
    }
    ASSERT_NE(player(), nullptr);
    gm()->startGame();
    step(30);
    ASSERT_TRUE(state().gameStarted);
  }

  // Flings the character, alternating up-left and up-right, until the level is won or
  // `most` flings are made; returns the flings made.
  int flingUntilWon(int most, eng::Vec2 first = {3.0f, 4.0f}) {
    int made = 0;
    // Until the level is won or lost: a fling after the time-out is none of the run's.
    for (; made < most && state().BoneCount() > 0 && !gm()->gameOverPanel->activeSelf(); ++made) {
      const eng::Vec2 d = made % 2 == 0 ? first : eng::Vec2(-first.x, first.y);
      fling(d);
      for (int f = 0; f < 3 * kSecond && state().BoneCount() > 0; ++f) step();
    }
    return made;
  }

  // The names the room's obstacles give the tally.
  std::set<std::string> roomHazards() const {
    std::set<std::string> names;
    for (const game::Obstacle* o : world->findObjectsOfType<game::Obstacle>(true))
      names.insert(o->hazardName());
    return names;
  }

  game::rewardMeter* meter() const {
    eng::Object* o = gm()->levelCompletePanel->find("RewardMeter");
    return o && o->activeInHierarchy() ? o->getComponent<game::rewardMeter>() : nullptr;
  }
  // Waits for the reward meter of a won level (the progress bar shows first).
  game::rewardMeter* waitForMeter() {
    for (int f = 0; f < 10 * kSecond && meter() == nullptr; ++f) step();
    return meter();
  }
  game::TallyCard* card() const {
    return gm()->levelCompletePanel->getComponentInChildren<game::TallyCard>(true);
  }
  // Every text the card's rows show, joined.
  std::string cardText() const {
    std::string all;
    for (const auto& row : card()->rows)
      if (row && row->activeSelf())
        for (const char* part : {"Hazard", "Bones"})
          all += row->find(part)->getComponent<eng::Text>()->text + " | ";
    return all;
  }
  std::optional<int> savedBest(int level) const {
    const auto v = prefs->read(BoneTally::bestFlingsKey(level));
    if (!v) return std::nullopt;
    const int* i = std::get_if<int>(&*v);
    return i ? std::optional<int>(*i) : std::nullopt;
  }
};

// Level 1's room has spikes and nothing else: every bone the fling breaks is theirs, on
// the fling that broke it, and the card and the report say so.
TEST_F(BoneTallyTest, AFlingIntoTheSpikesPutsEveryBoneDownToThem) {
  play(1);
  ASSERT_EQ(roomHazards(), std::set<std::string>{"Spikes"});
  const int made = flingUntilWon(6);
  ASSERT_EQ(state().BoneCount(), 0) << "not won in " << made << " flings";
  EXPECT_EQ(tally().flings(), made);
  // The HUD's figure names what broke the bone just broken, and pops its icon.
  const auto* figure = world->findObjectOfType<game::BoneFigure>(true);
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->caption->text, "Spikes");
  const std::string lastBone = tally().current().breaks.back().bone;
  EXPECT_GT(figure->object().find(lastBone)->transform().localScale().x, 1.0f);

  const BoneTally::Record r = tally().current();
  ASSERT_EQ(r.breaks.size(), kBoneTable.size());
  std::set<std::string> bones;
  for (const BoneTally::Break& b : r.breaks) {
    EXPECT_EQ(b.hazard, "Spikes") << b.bone;
    EXPECT_GE(b.fling, 1) << b.bone;
    EXPECT_LE(b.fling, made) << b.bone;
    bones.insert(b.bone);
  }
  EXPECT_EQ(bones, std::set<std::string>(kBoneTable.begin(), kBoneTable.end()));

  step(3 * kSecond);
  ASSERT_TRUE(gm()->levelCompletePanel->activeInHierarchy());
  EXPECT_TRUE(r.normal);
  ASSERT_NE(card(), nullptr);
  const std::string shown = cardText();
  EXPECT_NE(shown.find("Spikes"), std::string::npos) << shown;
  for (const std::string& b : kBoneTable)
    EXPECT_NE(shown.find(BoneTally::boneLabel(b)), std::string::npos) << b << " in " << shown;

  const nlohmann::json t = game::report(*world)["tally"];
  EXPECT_EQ(t["level"], 1);
  EXPECT_EQ(t["complete"], true);
  EXPECT_EQ(t["flings"], made);
  ASSERT_EQ(t["bones"].size(), kBoneTable.size());
  EXPECT_EQ(t["bones"][0]["hazard"], "Spikes");
  EXPECT_EQ(t["newBest"], true);
}

// From level 4 a hit breaks the bone it lands on, so a level takes many flings: each is
// counted (a short drag is none), each break knows its fling, and every hazard named is one
// of the room's.
TEST_F(BoneTallyTest, FlingsAreCountedAcrossALevelAndEachBreakKnowsItsFling) {
  play(4);
  const std::set<std::string> hazards = roomHazards();
  ASSERT_GE(hazards.size(), 3u);
  fling({0.3f, 0.3f});  // a drag too short to fling
  step(kSecond);
  EXPECT_EQ(tally().flings(), 0);

  const int made = flingUntilWon(40);
  EXPECT_EQ(tally().flings(), made);
  const BoneTally::Record r = tally().current();
  ASSERT_GE(r.breaks.size(), 3u) << "too few breaks to tell flings apart";
  std::set<int> flingsWithBreaks;
  int last = 0;
  for (const BoneTally::Break& b : r.breaks) {
    EXPECT_TRUE(hazards.count(b.hazard)) << b.hazard << " is none of the room's";
    EXPECT_GE(b.fling, last) << "a break put down to an earlier fling";
    EXPECT_LE(b.fling, made);
    last = b.fling;
    flingsWithBreaks.insert(b.fling);
  }
  EXPECT_GE(flingsWithBreaks.size(), 2u);
}

// Each case: the best saved before (absent, sound or damaged), the flings of the win, and
// what the store holds after the reward's choice; the welcome screen's best shows the
// saved value read soundly.
TEST_F(BoneTallyTest, TheBestIsSavedWithTheWinOnlyWhenFewer) {
  struct Case {
    const char* name;
    std::optional<eng::PreferenceValue> before;
    int flings;
    std::optional<int> after;
    const char* shownBefore;  // the welcome screen's best; "" hidden
  };
  const std::vector<Case> cases = {
      {"first win", std::nullopt, 3, 3, ""},
      {"fewer", 5, 3, 3, "BEST: 5 FLINGS"},
      {"as many", 3, 3, 3, "BEST: 3 FLINGS"},
      {"more", 2, 3, 2, "BEST: 2 FLINGS"},
      {"won without a fling", 1, 0, 0, "BEST: 1 FLING"},
      {"a string", std::string("lots"), 4, 4, ""},
      {"negative", -7, 4, 4, ""},
      {"a float", 2.5f, 4, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeWorld();
    if (c.before) prefs->write(BoneTally::bestFlingsKey(4), *c.before);
    prefs->setInt("level", 4);
    openGame(10);
    const auto* label = world->findObjectOfType<game::BestFlingsLabel>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->label->object().activeInHierarchy() ? label->label->text : "",
              std::string(c.shownBefore));
    play(4, true);
    for (int i = 0; i < c.flings; ++i) fling({0.0f, 2.0f});
    ASSERT_EQ(tally().flings(), c.flings);
    gm()->levelComplete(0.0f);
    game::rewardMeter* m = waitForMeter();
    ASSERT_NE(m, nullptr);
    // Nothing of the win is saved before the reward's choice: a kill here keeps neither.
    EXPECT_EQ(prefs->getInt("level", 0), 4);
    EXPECT_EQ(prefs->read(BoneTally::bestFlingsKey(4)), c.before);
    tap(screenCentre(*m->object().find("noThanksButton")));
    EXPECT_EQ(prefs->getInt("level", 0), 5);
    EXPECT_EQ(savedBest(4), c.after);
  }
}

// A revive goes on with the level's tally (its bones stay broken); a restart of the level
// starts a fresh one, and the level won before keeps its own.
TEST_F(BoneTallyTest, AReviveKeepsTheTallyAndARestartStartsAFreshOne) {
  play(4);
  fling({0.0f, 2.0f});
  fling({0.0f, 2.0f});
  {
    const BoneTally::Striker saw(*world, "Saw");
    player()->DisableBonesByLength(2, "");
  }
  gm()->gameOver(0.0f);
  step(kSecond);
  ASSERT_TRUE(gm()->gameOverPanel->activeInHierarchy());
  gm()->ReviveGame(0);
  step();
  EXPECT_EQ(tally().flings(), 2);
  ASSERT_EQ(tally().current().breaks.size(), 2u);
  EXPECT_EQ(tally().current().breaks[1].hazard, "Saw");
  EXPECT_EQ(tally().current().breaks[1].fling, 2);
  fling({0.0f, 2.0f});
  EXPECT_EQ(tally().flings(), 3);

  gm()->restartGame();
  stepUntilReloaded();
  EXPECT_EQ(state().level, 4);
  EXPECT_EQ(tally().flings(), 0);
  EXPECT_TRUE(tally().current().breaks.empty());
  EXPECT_EQ(tally().lastWon().level, 0);
  EXPECT_EQ(game::report(*world)["tally"]["flings"], 0);
}

// A replay plays the level again in the same world: nothing it does is counted, and a win
// during it saves no best.
TEST_F(BoneTallyTest, WhileNotCountingNothingIsTalliedOrSaved) {
  play(4);
  fling({0.0f, 2.0f});
  tally().setCounting(false);
  fling({0.0f, 2.0f});
  player()->DisableBonesByLength(1, "fire");
  EXPECT_EQ(tally().flings(), 1);
  EXPECT_TRUE(tally().current().breaks.empty());
  gm()->levelComplete(0.0f);
  game::rewardMeter* m = waitForMeter();
  ASSERT_NE(m, nullptr);
  tap(screenCentre(*m->object().find("noThanksButton")));
  EXPECT_EQ(prefs->getInt("level", 0), 5);
  EXPECT_FALSE(savedBest(4));
}

// The player's way through the card: won by flings into the spikes, the base reward taken
// and its coins in the air (a kill now keeps the best with the level it came with), the
// card still listing every bone; then a second button pressed on the same card changes
// neither the best nor the level.
TEST_F(BoneTallyTest, TheCardKeepsEveryBoneWhileCoinsFlyAndASecondButtonChangesNothing) {
  prefs->setInt("_coins", 10);
  play(1);
  const int made = flingUntilWon(6);
  ASSERT_EQ(state().BoneCount(), 0);
  game::rewardMeter* m = waitForMeter();
  ASSERT_NE(m, nullptr);
  tap(screenCentre(*m->object().find("noThanksButton")));
  step(3);
  ASSERT_NE(gm()->currencyText->text, std::to_string(gm()->COINS())) << "no coins in the air";
  EXPECT_EQ(prefs->getInt("level", 0), 2);
  EXPECT_EQ(savedBest(1), made);
  const std::string shown = cardText();
  for (const std::string& b : kBoneTable)
    EXPECT_NE(shown.find(BoneTally::boneLabel(b)), std::string::npos) << b << " in " << shown;

  for (const char* second : {"MultiplierButton", "noThanksButton", "NextButton"})
    if (eng::Object* b = m ? m->object().find(second) : nullptr; b && b->activeInHierarchy())
      tap(screenCentre(*b));
  step(kSecond);
  EXPECT_EQ(prefs->getInt("level", 0), 2);
  EXPECT_EQ(savedBest(1), made);
}

TEST(BoneTallyNames, ObjectAndWeaponNamesReadAsThePlayerSeesThem) {
  struct Case {
    const char* name;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{{"MachineGun", "Machine Gun"},
                                         {"saw-0", "Saw"},
                                         {"AtomicBomb", "Atomic Bomb"},
                                         {"bed-left", "Bed Left"},
                                         {"Spikes (2)", "Spikes"},
                                         {"", "Hit"}})
    EXPECT_EQ(BoneTally::displayName(c.name), c.shown) << c.name;
  EXPECT_EQ(BoneTally::hazardOfKind("electric"), "Electric");
  EXPECT_EQ(BoneTally::hazardOfKind(""), "Hit");
}

// However the bones broke, the rows list every one of them within the rows there are, a
// hazard's name on the first of its rows.
TEST(BoneTallyCard, TheRowsListEveryBoneWithinTheRowsThereAre) {
  struct Case {
    const char* name;
    std::vector<const char*> hazards;  // of bone i
    size_t slots;
    std::vector<const char*> rowHazards;
  };
  const std::vector<Case> cases = {
      {"one hazard, all bones", std::vector<const char*>(11, "Spikes"), 5, {"Spikes", "", "", ""}},
      {"two, interleaved", {"Saw", "Spikes", "Saw", "Spikes", "Saw"}, 5, {"Saw", "Spikes"}},
      {"more hazards than rows",
       {"Saw", "Spikes", "Pistol", "Fire", "Enemy", "Nails", "Saw", "Bat", "Nuke", "Burn", "Axe"},
       5,
       {"Saw", "Spikes", "Pistol", "Fire", "Enemy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoneTally::Record r;
    for (size_t i = 0; i < c.hazards.size(); ++i)
      r.breaks.push_back({kBoneTable[i], c.hazards[i], 1});
    const auto rows = game::TallyCard::rowsOf(r, c.slots);
    ASSERT_EQ(rows.size(), c.rowHazards.size());
    std::string all;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].hazard, c.rowHazards[i]) << "row " << i;
      if (i + 1 < rows.size()) {
        EXPECT_LE(rows[i].bones.size(), game::TallyCard::kRowChars) << rows[i].bones;
      }
      all += rows[i].hazard + ": " + rows[i].bones + "\n";
    }
    for (size_t i = 0; i < c.hazards.size(); ++i) {
      EXPECT_NE(all.find(BoneTally::boneLabel(kBoneTable[i])), std::string::npos)
          << kBoneTable[i] << " missing from\n"
          << all;
      EXPECT_NE(all.find(c.hazards[i]), std::string::npos) << c.hazards[i];
    }
  }
  BoneTally::Record won;
  won.flings = 4;
  won.complete = true;
  won.bestBefore = 3;
  EXPECT_EQ(game::TallyCard::flingsLine(won), "4 FLINGS - BEST 3");
  won.flings = 1;
  won.newBest = true;
  EXPECT_EQ(game::TallyCard::flingsLine(won), "1 FLING - NEW BEST!");
}

}  // namespace

namespace {

// What strikes names the bones it breaks: a gun's bullets by the gun, a bomb by its kind,
// an attack power by its name, whatever the break kind each passes on.
TEST_F(BoneTallyTest, WeaponsAndPowersNameTheBonesTheyBreak) {
  struct Case {
    const char* hazard;
    int level;
    std::function<void(BoneTallyTest&)> strike;
  };
  const std::vector<Case> cases = {
      {"Pistol", 5,
       [](BoneTallyTest& t) {
         t.gm()->DEV_SelectWeapon(weaponId("Pistol"));
         t.step(2);
         // Held up beside the body: the gun keeps its muzzle on the nearest bone.
         eng::Camera* cam = eng::Camera::main(*t.world);
         const eng::Vec3 spine = t.player()->spine->transform().position();
         t.script->at(t.world->time().frameCount + 1)
             .down(eng::Vec2(cam->worldToScreenPoint(spine + eng::Vec3(-2.2f, 0.8f, 0.0f))));
         t.step(150);
       }},
      {"Nuke", 4,
       [](BoneTallyTest& t) {
         // Held still on a small ledge beside the body, where it lands at once.
         const eng::Vec3 at = t.player()->spine->transform().position() + eng::Vec3(2, 0, 0);
         eng::Object* ledge = t.world->createObject("test-ledge");
         ledge->setLayer(t.world->layerFromName("Room"));
         ledge->transform().setPosition(at - eng::Vec3(0.0f, 0.45f, 0.0f));
         ledge->addComponent<eng::BoxCollider>()->size = {0.6f, 0.2f, 0.6f};
         eng::ContentErrors errors;
         eng::Object* b = t.content->instantiate("Explosives/Nuke", *t.world, nullptr, &errors);
         ASSERT_NE(b, nullptr);
         b->transform().setPosition(at);
         if (auto* rb = b->getComponent<eng::Rigidbody>()) rb->isKinematic = true;
         t.step(120);
       }},
      {"Lightning", 5,
       [](BoneTallyTest& t) {
         auto* panel = t.gm()->attackPanel->getComponent<game::AttackPanelScript>();
         ASSERT_NE(panel, nullptr);
         panel->UsePower(game::AttackPanelScript::kElectrocute);
         t.step(180);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hazard);
    makeWorld();
    prefs->setInt("level", c.level);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,8,9,10,11");
    openGame(30);
    if (std::string(c.hazard) != "Lightning") play(c.level, true);
    c.strike(*this);
    const BoneTally::Record r = tally().current();
    ASSERT_FALSE(r.breaks.empty()) << "nothing broke";
    for (const BoneTally::Break& b : r.breaks) EXPECT_EQ(b.hazard, c.hazard) << b.bone;
  }
}

}  // namespace
