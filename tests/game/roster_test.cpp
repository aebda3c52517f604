// The roster on the real content: the character catalogue and its views, the saved
// roster state, the progress bar at a level end and its unlock reveal, switching the
// active character, and the one-level trial.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/characters/CharacterSelectionPanel.h"
#include "game/characters/characterBubble.h"
#include "game/defs/character_def.h"
#include "game/flow/camFollow.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/services/ad_services.h"
#include "game/services/advert.h"
#include "game/services/interface_gate.h"
#include "game/services/roster.h"
#include "game/services/saved_progress.h"
#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game::gameManager;
constexpr int kSecond = 60;  // frames

class Roster : public GameFixture {
 protected:
  game::Roster& roster() const { return *game::Roster::of(*world); }
  static bool active(eng::Object* o) { return o != nullptr && o->activeInHierarchy(); }
  static eng::Button* button(eng::Object* o) {
    return o ? o->getComponent<eng::Button>() : nullptr;
  }
  // Opens `level` and wins it: the bar's fill and its end (2 s after the panel).
  gameManager* winLevel(int level) {
    prefs->setInt("level", level);
    openGame();
    gameManager* m = gm();
    m->startGame();
    m->levelComplete(0.0f);
    step(3 * kSecond);
    return m;
  }
  // The reward meter's plain choice: the win and the reward are saved.
  void takeReward(gameManager* m) {
    button(m->levelCompletePanel->find("RewardMeter/noThanksButton"))->press();
  }
};

TEST_F(Roster, TheSceneViewsAreTheCatalogues) {
  openGame();
  const gameManager* m = gm();
  ASSERT_TRUE(m->characterCatalogue);
  const auto& defs = m->characterCatalogue->characters;
  ASSERT_EQ(defs.size(), 24u);
  ASSERT_EQ(m->player_list.size(), defs.size());
  ASSERT_EQ(m->player_name.size(), defs.size());
  ASSERT_EQ(m->player_sprite_list.size(), defs.size());
  ASSERT_EQ(m->player_sprite_Bg.size(), defs.size());
  EXPECT_EQ(roster().size(), 24);
  for (size_t i = 0; i < defs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m->player_name[i], defs[i].name);
    // Every portrait is a picture of the character itself, made from its meshes.
    ASSERT_TRUE(m->player_sprite_list[i]);
    ASSERT_TRUE(m->player_sprite_Bg[i]);
    ASSERT_TRUE(m->player_sprite_list[i]->texture->ensurePixels());
    EXPECT_EQ(m->player_sprite_list[i]->texture->width, 256);
    EXPECT_FLOAT_EQ(m->player_list[i]->enlargeFactor, i == 20 ? 1.2f : 2.0f);
  }
  // Two portraits are not the same picture: each shows its own character.
  EXPECT_NE(m->player_sprite_list[1]->texture->rgba, m->player_sprite_list[2]->texture->rgba);
  const auto* panel = m->characterPanel->getComponent<game::CharacterSelectionPanel>();
  EXPECT_EQ(panel->epicCharId, (std::vector<int>{3, 7, 11, 15, 19, 23}));
  EXPECT_EQ(m->unlockCharacterByLevel, panel->epicCharId);
  EXPECT_EQ(panel->legendaryCharId, (std::vector<int>{10, 20, 21, 22}));
  EXPECT_EQ(panel->commonCharId.size() + panel->rareCharId.size(), 14u);
  EXPECT_FALSE(m->characterCatalogue->find(10)->inBubble);
}

TEST_F(Roster, SavedStateReadsTheIdListByWholePieces) {
  struct Case {
    const char* list;  // nullptr: fresh
    std::vector<int> owned;
    std::vector<int> notOwned;
  };
  const Case cases[] = {
      {nullptr, {0}, {1, 10}},
      {",0,10,11", {0, 10, 11}, {1}},  // 1 is not a piece of 10 or 11
      {",0,5,5", {0, 5}, {4, 55}},     // a double unlock keeps it once
      {",0,,7,x", {0, 7}, {}},         // empty and unreadable pieces are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list ? c.list : "fresh");
    makeWorld();
    if (c.list) prefs->setString("_unlockedCharIds", c.list);
    EXPECT_EQ(roster().owned(), c.owned);
    for (int id : c.owned) EXPECT_TRUE(roster().isUnlocked(id)) << id;
    for (int id : c.notOwned) EXPECT_FALSE(roster().isUnlocked(id)) << id;
  }
  makeWorld();
  roster().unlock(4);
  roster().unlock(4);
  EXPECT_EQ(prefs->getString("_unlockedCharIds", ""), ",0,4,4");
  EXPECT_TRUE(roster().isUnlocked(4));
}

// What a won normal level does to the bar: the level it was, what was owned and filled
// before, what is saved with the reward and what the reveal shows.
TEST_F(Roster, ALevelEndFillsTheBarAndRevealsAFullOne) {
  struct Case {
    const char* what;
    int level;
    float progress;
    int next;              // _nextUnlockCharacter before
    const char* unlocked;  // _unlockedCharIds before
    float progressAfter;
    int nextAfter;
    bool granted;         // the filled character is owned once the reward is taken
    const char* buttons;  // "ok", "claim" or "" (no reveal)
    int target;
  };
  const Case cases[] = {
      {"level 3 after levels 1 and 2 grants at once", 3, 0.7f, 0, ",0", 0.0f, 1, true, "ok", 3},
      {"a level past 4 adds a quarter", 5, 0.35f, 1, ",0,3", 0.6f, 1, false, "", 7},
      {"a fill at level 7 waits for the claim", 7, 0.75f, 1, ",0,3", 0.0f, 2, false, "claim", 7},
      {"two bought are skipped and 0.4 added", 5, 0.8f, 1, ",0,3,7,11", 0.4f, 3, false, "", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeWorld();
    prefs->setFloat("_charProgress", c.progress);
    prefs->setInt("_nextUnlockCharacter", c.next);
    prefs->setString("_unlockedCharIds", c.unlocked);
    gameManager* m = winLevel(c.level);
    EXPECT_EQ(m->progressTarget, c.target);
    EXPECT_EQ(active(m->unlockCharacterUI.get()), *c.buttons != '\0');
    EXPECT_TRUE(active(m->levelCompletePanel->find("RewardMeter")));
    if (*c.buttons) {
      const bool claim = std::string(c.buttons) == "claim";
      EXPECT_EQ(active(m->unlockCharacterUI->find("Card/Button-ok")), !claim);
      EXPECT_EQ(active(m->unlockCharacterUI->find("Card/Button-Claim")), claim);
      EXPECT_EQ(active(m->unlockCharacterUI->find("Card/Button-NoThanks")), claim);
      EXPECT_EQ(m->unlockedCharacterName->text, m->player_name[static_cast<size_t>(c.target)]);
      EXPECT_TRUE(active(m->unlockCharacterCamera.get()));
      EXPECT_EQ(m->unlockCharacterCamera->find("Turntable")->childCount(), 1u);
    } else {
      EXPECT_TRUE(active(m->characterProgression.get()));
      EXPECT_NEAR(m->cp_progress->fillAmount, c.progressAfter, 1e-4f);
      EXPECT_EQ(m->cp_PercentText->text,
                std::to_string(static_cast<int>(c.progressAfter * 100.0f + 0.5f)) + "%");
    }
    // Nothing of the fill is saved before the reward: a kill here keeps the level and
    // the bar as they were, and the replay fills the same again.
    EXPECT_NEAR(prefs->getFloat("_charProgress", -1.0f), c.progress, 1e-5f);
    EXPECT_EQ(prefs->getInt("_nextUnlockCharacter", -1), c.next);
    EXPECT_EQ(prefs->getString("_unlockedCharIds", ""), c.unlocked);
    takeReward(m);
    EXPECT_EQ(prefs->getInt("level", 0), c.level + 1);
    EXPECT_NEAR(prefs->getFloat("_charProgress", -1.0f), c.progressAfter, 1e-5f);
    EXPECT_EQ(prefs->getInt("_nextUnlockCharacter", -1), c.nextAfter);
    EXPECT_EQ(roster().isUnlocked(c.target), c.granted);
    // The enemy joins the level after a reveal that asks for an ad.
    EXPECT_EQ(prefs->getInt("_spawnEnemy", 0), std::string(c.buttons) == "claim" ? 1 : 0);
  }
}

TEST_F(Roster, TheRevealsButtonsTakeTheCharacter) {
  struct Case {
    const char* button;
    bool owned;
    bool selected;
  };
  // The claim is a rewarded ad; the UA build grants it at once.
  for (const Case c :
       {Case{"Card/Button-Claim", true, true}, Case{"Card/Button-NoThanks", true, false}}) {
    SCOPED_TRACE(c.button);
    makeWorld();
    tunables().isUaBuild = true;
    prefs->setFloat("_charProgress", 0.75f);
    prefs->setInt("_nextUnlockCharacter", 1);
    prefs->setString("_unlockedCharIds", ",0,3");
    gameManager* m = winLevel(7);
    ASSERT_TRUE(active(m->unlockCharacterUI.get()));
    button(m->unlockCharacterUI->find(c.button))->press();
    step();
    EXPECT_FALSE(active(m->unlockCharacterUI.get()));
    EXPECT_FALSE(active(m->unlockCharacterCamera.get()));
    takeReward(m);
    EXPECT_EQ(roster().isUnlocked(7), c.owned);
    EXPECT_EQ(roster().selected() == 7, c.selected);
  }
  // Level 3's reveal: the character was granted with the fill; its button selects it.
  makeWorld();
  prefs->setFloat("_charProgress", 0.7f);  // levels 1 and 2
  gameManager* m = winLevel(3);
  button(m->unlockCharacterUI->find("Card/Button-ok"))->press();
  takeReward(m);
  EXPECT_TRUE(roster().isUnlocked(3));
  EXPECT_EQ(roster().selected(), 3);
  EXPECT_FALSE(roster().isNew());
}

TEST_F(Roster, EnablingACharacterSwitchesTheBodyTheViewAndTheCamera) {
  openGame();
  gameManager* m = gm();
  m->EnableCharacter(5);
  EXPECT_EQ(roster().selected(), 5);
  for (int j = 0; j < 24; ++j) {
    EXPECT_EQ(m->player_list[static_cast<size_t>(j)]->object().activeSelf(), j == 5) << j;
    EXPECT_EQ(m->skeletonCam[static_cast<size_t>(j)]->object().activeSelf(), j == 5) << j;
  }
  EXPECT_EQ(m->camFollow->target.get(), m->player_list[5]->spine.get());
}

TEST_F(Roster, OnABossLevelTheChosenCharacterIsEnlargedByItsOwnFactor) {
  struct Case {
    int id;
    float factor;
  };
  for (const Case c : {Case{20, 1.2f}, Case{4, 2.0f}}) {
    SCOPED_TRACE(c.id);
    makeWorld();
    prefs->setInt("level", 11);
    prefs->setInt("_isMasterLevelBOSS", 1);
    prefs->setInt("lastBonusPlayed", 6);
    openGame();
    ASSERT_TRUE(state().isBossLevel);
    gameManager* m = gm();
    game::Player* p = m->player_list[static_cast<size_t>(c.id)].get();
    const eng::Vec3 body = p->object().transform().localScale();
    const eng::Vec3 hand = p->tutorial->transform().localScale();
    m->EnableCharacter(c.id);
    EXPECT_NEAR(p->object().transform().localScale().x, body.x * c.factor, 1e-4f);
    EXPECT_NEAR(p->tutorial->transform().localScale().x, hand.x / c.factor, 1e-4f);
    // The first character is back to its own size.
    game::Player* first = m->player_list[0].get();
    EXPECT_NEAR(first->object().transform().localScale().x, first->playerScale.x, 1e-4f);
  }
}

// A character catalogue in a content folder of its own.
class CharacterDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bonecrux_characters_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Characters");
    std::ofstream(root_ / "Characters" / "Body.json") << R"({"name": "Body"})";
    std::ofstream(root_ / "Characters" / "Face.json") << R"({"kind": "Sprite", "shape": "solid"})";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string load(const std::string& characters) {
    std::ofstream(root_ / "Characters" / "Catalogue.json")
        << "{\"kind\": \"CharacterCatalogue\",\n \"characters\": " << characters << "}";
    eng::ContentLibrary lib(root_);
    game::registerCharacterDefs(lib);
    std::string error;
    auto defs = lib.load<game::CharacterDefs>(game::kCharacterCatalogPath, &error);
    EXPECT_EQ(defs == nullptr, !error.empty()) << error;
    return error;
  }

  fs::path root_;
};

TEST_F(CharacterDocument, AFaultNamesTheFileTheLineThePlaceAndWhatWasExpected) {
  const std::string good =
      R"("name": "A", "template": "Characters/Body", "portrait": "Characters/Face", "background": "Characters/Face")";
  struct Case {
    std::string characters;
    std::string says;
  };
  const Case cases[] = {
      {"[{\"key\": \"A\", \"rarity\": \"common\", " + good + "}]", ""},
      {"[]", "/characters: expected a list of characters"},
      {"[{\"key\": \"A\", \"rarity\": \"shiny\", " + good + "}]",
       "/characters/0/rarity: 'shiny' is no rarity"},
      {"[{\"key\": \"A\", \"rarity\": \"epic\", " + good + "}]",
       "/characters/0/rarity: character 0 is owned from the start"},
      {"[{\"key\": \"A\", \"rarity\": \"common\", " + good + ", \"bossScale\": 9}]",
       "/characters/0/bossScale: expected an enlargement from 1 to 4"},
      {R"([{"key": "A", "rarity": "common", "name": "A", "template": "Characters/Body", "portrait": "Characters/None", "background": "Characters/Face"}])",
       "/characters/0/portrait: no portrait 'Characters/None'"},
      {"[{\"key\": \"A\", \"rarity\": \"common\", " + good +
           "}, {\"key\": \"A\", \"rarity\": \"rare\", " + good + "}]",
       "/characters/1/key: 'A' is also character 0's key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    const std::string error = load(c.characters);
    if (c.says.empty())
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find("Characters/Catalogue.json:2: " + c.says), std::string::npos) << error;
  }
}

// ---- The character shop --------------------------------------------------------------------

class Shop : public Roster {
 protected:
  // Opens the game on `level` with `coins` and the shop open on tab `tab`.
  game::CharacterSelectionPanel* openShop(int tab, int coins = 5000, int level = 5) {
    prefs->setInt("level", level);
    prefs->setInt("_coins", coins);
    openGame();
    gm()->OpenCloseCharacterPanel();
    step(40);
    auto* panel = gm()->characterPanel->getComponent<game::CharacterSelectionPanel>();
    if (tab != 0) panel->selectTab(tab);
    return panel;
  }
  eng::Object* card(game::CharacterSelectionPanel* p, int id) {
    return p->characters[static_cast<size_t>(id)].get();
  }
  std::string adLabel(game::CharacterSelectionPanel* p, int id) {
    return card(p, id)->find("Ad-Button/Ad-Text")->getComponent<eng::Text>()->text;
  }
};

TEST_F(Shop, CardsSelectOwnedCharactersAndMarkTheSelectedOne) {
  prefs->setString("_unlockedCharIds", ",0,1");
  auto* p = openShop(0);
  eng::Object* mine = card(p, 0)->find("SelectButton");
  eng::Object* other = card(p, 1)->find("SelectButton");
  EXPECT_TRUE(active(mine));
  EXPECT_FALSE(button(mine)->interactable);
  EXPECT_TRUE(active(mine->child(0)));
  EXPECT_FALSE(active(card(p, 2)->find("SelectButton")));  // locked: no button
  EXPECT_TRUE(active(card(p, 2)->find("loked")));
  // A tap on the other owned card, as the finger does it, selects and shows it.
  tap(screenCentre(*other));
  EXPECT_EQ(roster().selected(), 1);
  EXPECT_TRUE(gm()->player_list[1]->object().activeSelf());
  EXPECT_FALSE(gm()->player_list[0]->object().activeSelf());
  EXPECT_FALSE(button(other)->interactable);
  EXPECT_TRUE(button(mine)->interactable);
  EXPECT_FALSE(state().gameStarted);  // the tap was the shop's, not the start's
}

TEST_F(Shop, AdUnlocksCountTheAdsAndSelectTheCharacter) {
  struct Case {
    int id;
    int ads;            // completed ads
    const char* label;  // the card's counter after them ("" when unlocked)
    bool unlocked;
  };
  const Case cases[] = {
      {23, 1, "1/2", false},                         // epic: two ads
      {23, 2, "", true},     {21, 2, "2/3", false},  // legendary: three
      {21, 3, "", true},     {5, 1, "", true},  // a common id has no counter: one ad unlocks it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " after " << c.ads);
    makeWorld();
    tunables().isUaBuild = true;  // the ad is granted at once
    auto* p = openShop(c.id == 21 ? 1 : c.id == 23 ? 3 : 0);
    if (c.id != 5) {
      EXPECT_EQ(adLabel(p, c.id), "0/" + std::to_string(c.id == 21 ? 3 : 2));
    }
    for (int i = 0; i < c.ads; ++i) {
      if (c.id == 5)
        gm()->showCharacterUnlockRV(c.id);  // no card of a common offers an ad
      else
        button(card(p, c.id)->find("Ad-Button"))->press();
      step(2);
    }
    EXPECT_EQ(roster().isUnlocked(c.id), c.unlocked);
    EXPECT_EQ(roster().selected() == c.id, c.unlocked);
    if (!c.unlocked) {
      EXPECT_EQ(adLabel(p, c.id), c.label);
    }
  }
}

TEST_F(Shop, ARandomUnlockFlickersOverTheLockedCardsAndDoesNotSelect) {
  // One candidate left: no flicker, it is won 0.1 s on.
  prefs->setString("_unlockedCharIds", ",0,1,2,4,5,6,13,16");  // every common but 18
  auto* p = openShop(0);
  p->RandomUnlock(250);
  EXPECT_EQ(prefs->getInt("_coins", 0), 4750);
  EXPECT_TRUE(p->isRandomUnlocking);
  step(5);
  EXPECT_FALSE(active(card(p, 18)->find("yellow-frame")));
  step(3);
  EXPECT_TRUE(roster().isUnlocked(18));
  EXPECT_EQ(roster().selected(), 0);
  step(5);
  EXPECT_FALSE(p->isRandomUnlocking);
  // Every common owned now: tab 0 sells nothing more.
  EXPECT_FALSE(active(p->tabs[0]->child(2)));
  EXPECT_FALSE(active(p->tabs[0]->child(3)));
  p->RandomUnlock(250);
  EXPECT_EQ(prefs->getInt("_coins", 0), 4750);

  // Several: the frame flickers over them for 1.225 s; a tab switch meanwhile is
  // ignored, as is a second purchase; the win is one of them, unselected.
  makeWorld();
  p = openShop(3);
  const std::vector<int> epics = p->epicCharId;
  p->RandomUnlock(1000);
  step(30);
  ASSERT_TRUE(p->isRandomUnlocking);
  ASSERT_NE(p->flickerOn, -1);
  EXPECT_TRUE(active(card(p, p->flickerOn)->find("yellow-frame")));
  int framed = 0;
  for (int id : epics) framed += active(card(p, id)->find("yellow-frame"));
  EXPECT_EQ(framed, 1);
  tap(screenCentre(p->tabButtons[0]->object()));
  p->selectTab(2);
  p->RandomUnlock(1000);
  EXPECT_EQ(p->selectedTab, 3);
  EXPECT_TRUE(active(p->tabs[3].get()));
  EXPECT_EQ(prefs->getInt("_coins", 0), 4000);
  step(60);
  int won = 0;
  for (int id : epics) won += roster().isUnlocked(id);
  EXPECT_EQ(won, 1);
  EXPECT_EQ(roster().selected(), 0);
  step(5);
  EXPECT_FALSE(p->isRandomUnlocking);
  // Too few coins: nothing at all.
  prefs->setInt("_coins", 999);
  p->RandomUnlock(1000);
  EXPECT_FALSE(p->isRandomUnlocking);
  EXPECT_EQ(prefs->getInt("_coins", 0), 999);
}

TEST_F(Shop, BuyingSelectsTheCharacter) {
  auto* p = openShop(0);
  p->buyCharacter(6, 300);
  EXPECT_TRUE(roster().isUnlocked(6));
  EXPECT_EQ(roster().selected(), 6);
  EXPECT_EQ(prefs->getInt("_coins", 0), 4700);
  p->buyCharacter(8, 99999);  // too dear: nothing
  EXPECT_FALSE(roster().isUnlocked(8));
}

TEST_F(Shop, TheSkinsButtonOpensTheShopOverTheWelcomeScreenAndItsCloseGivesPlayBack) {
  prefs->setInt("level", 5);
  openGame();
  gameManager* m = gm();
  tap(screenCentre(*m->skinSelectionButton));
  step(40);
  EXPECT_TRUE(m->characterPanel->activeSelf());
  EXPECT_TRUE(game::InterfaceGate::of(*world)->panelOpen());
  EXPECT_FALSE(m->camFollow->enabled());
  EXPECT_NEAR(m->welcomeScreen->alpha, 0.0f, 1e-3f);
  tap(screenCentre(*m->characterPanel->findDeep("Close")));
  step(40);
  EXPECT_FALSE(m->characterPanel->activeSelf());
  EXPECT_TRUE(m->camFollow->enabled());
  EXPECT_NEAR(m->welcomeScreen->alpha, 1.0f, 1e-3f);
  EXPECT_FALSE(state().gameStarted);
  EXPECT_FALSE(game::InterfaceGate::of(*world)->panelOpen());
}

// ---- The bubble ---------------------------------------------------------------------------------

class Bubble : public Roster {
 protected:
  game::characterBubble* openWithBubble(int level) {
    prefs->setInt("level", level);
    openGame(5);
    game::characterBubble* b = gm()->characterBubble.get();
    EXPECT_TRUE(b->object().activeSelf());
    EXPECT_NE(b->offered, -1);
    return b;
  }
};

TEST_F(Bubble, AtLevelFourItIsFreeAndATapTriesTheCharacterForOneLevel) {
  game::characterBubble* b = openWithBubble(4);
  const int offered = b->offered;
  EXPECT_FALSE(roster().isUnlocked(offered));
  EXPECT_NE(offered, 10);
  EXPECT_EQ(gm()->lastUnlockCharId, offered);
  EXPECT_FALSE(active(b->object().find("Rv-Icon")));
  EXPECT_TRUE(active(b->object().find("free-text")));
  EXPECT_EQ(b->charImage->sprite, gm()->player_sprite_list[static_cast<size_t>(offered)]);
  tap(screenCentre(b->object()));
  step(30);
  EXPECT_FALSE(b->object().activeSelf());  // burst
  EXPECT_EQ(roster().selected(), offered);
  EXPECT_TRUE(gm()->getPlayer() == gm()->player_list[static_cast<size_t>(offered)].get());
  EXPECT_FALSE(roster().isUnlocked(offered));
  EXPECT_FALSE(state().gameStarted);
  // The level is lost and played again: the character chosen before is back.
  gm()->startGame();
  gm()->timer = 0.01f;
  step(2 * kSecond);
  ASSERT_TRUE(gm()->gameOverPanel->activeSelf());
  gm()->restartGame();
  stepUntilReloaded();
  EXPECT_EQ(roster().selected(), 0);
  EXPECT_EQ(roster().trialRestores(), -1);
  EXPECT_FALSE(roster().isUnlocked(offered));
  EXPECT_TRUE(gm()->player_list[0]->object().activeSelf());
}

TEST_F(Bubble, AnAdTapShowsARewardedAdAndItsRewardStartsTheTrial) {
  prefs->setInt("lastBonusPlayed", 6);  // level 6's special turn is done: it plays normal
  game::characterBubble* b = openWithBubble(6);
  ASSERT_TRUE(state().isNormalLevel());
  const int offered = b->offered;
  EXPECT_TRUE(active(b->object().find("Rv-Icon")));
  EXPECT_FALSE(active(b->object().find("free-text")));
  // An ad that is not watched grants nothing.
  b->object().getComponent<eng::Button>()->press();
  step(2);
  EXPECT_EQ(roster().selected(), 0);
  EXPECT_TRUE(b->object().activeSelf());
  // The reward of a watched one starts the trial.
  ASSERT_TRUE(game::grantReward(*world, game::reward::kClaimCharacter, 2, eng::Vec3(0.0f)));
  step(30);
  EXPECT_EQ(roster().selected(), offered);
  EXPECT_EQ(roster().trialRestores(), 0);
  EXPECT_FALSE(roster().isUnlocked(offered));
  EXPECT_FALSE(b->object().activeSelf());
}

TEST_F(Bubble, StartingWithoutATapBurstsItAndKeepsTheSelection) {
  game::characterBubble* b = openWithBubble(4);
  gm()->startGame();
  step(30);
  EXPECT_FALSE(b->object().activeSelf());
  EXPECT_EQ(b->object().getComponent<eng::Button>()->onClick.listenerCount(), 0u);
  EXPECT_EQ(roster().selected(), 0);
  EXPECT_EQ(roster().trialRestores(), -1);
}

}  // namespace
