// The weapon catalogue on the real content: the panel opened by the weapon button, the
// announcements of newly reached weapons, the price, placement beside the player, the
// progress strip's pictures and the clean-up at the end of a run.
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/services/saved_progress.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

// Ids of the shipped catalogue these tests lean on.
const int kPistol = weaponId("Pistol");
const int kBat = weaponId("Bat");
const int kShotgun = weaponId("Shotgun");
const int kAxe = weaponId("Axe");
const int kNuke = weaponId("Nuke");
const int kKnives = weaponId("Knives");

class WeaponCatalogue : public GameFixture {
 public:
  /// A normal level with the run started by the start control and the weapon button
  /// grown in.
  gameManager* play(int level, int coins = 0) {
    prefs->setInt("level", level);
    prefs->setInt("_coins", coins);
    openGame(30);
    gameManager* m = gm();
    tap(screenCentre(*m->welcomeScreen->object().find("StartButton")));
    EXPECT_TRUE(state().gameStarted);
    step(40);
    return m;
  }
  void openPanel() {
    tap(screenCentre(gm()->weaponeCenterButton->object()));
    ASSERT_TRUE(gm()->weaponePanel->activeSelf());
  }
  eng::Object& entry(int id) { return *gm()->weapon_list[static_cast<size_t>(id)]; }
  bool shown(eng::Object& parent, const std::string& path) {
    eng::Object* o = parent.find(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->activeSelf();
  }
  std::vector<std::string> pagesShown() {
    std::vector<std::string> out;
    for (eng::Object* page : gm()->weaponUnlockPanel->children())
      if (page->activeSelf()) out.push_back(page->name());
    return out;
  }
  std::string recorded() { return gm()->unlocked_Weapon_IDS(); }
};

TEST_F(WeaponCatalogue, TheContentHasTwelveWeaponsEachWithItsEntryAndAnnouncementPage) {
  openGame();
  gameManager* m = gm();
  const size_t n = m->weapon_list.size();
  EXPECT_GE(n, 12u);
  EXPECT_EQ(m->weapons().weaponTemplates.size(), n);
  EXPECT_EQ(m->weapons().weaponPrice.size(), n);
  EXPECT_EQ(m->weapons().weaponUnlockAt.size(), n);
  EXPECT_EQ(m->weapons().weaponName.size(), n);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(m->weapons().weaponName[i]);
    ASSERT_TRUE(m->weapon_list[i]);
    ASSERT_TRUE(m->weapons().weaponTemplates[i]);
    EXPECT_GE(m->weapons().weaponUnlockAt[i], 1);
    EXPECT_LE(m->weapons().weaponUnlockAt[i], 40);
    for (const char* child :
         {"weaponName", "weaponImage", "coin", "coin/price", "AdButton", "Lock", "Lock/lock-text"})
      EXPECT_NE(m->weapon_list[i]->find(child), nullptr) << child;
    EXPECT_NE(m->weaponUnlockPanel->find(std::to_string(i)), nullptr);
  }
  EXPECT_NE(m->weapon_list[0]->find("Get/Hand"), nullptr);
  for (const char* key : {"Grenade", "Nuke", "Molotov", "Knives"})
    EXPECT_TRUE(m->weaponDef(weaponId(key))->thrown()) << key;
  for (const char* key : {"Pistol", "Bat", "Shotgun", "Axe", "Hammer", "Katana"})
    EXPECT_TRUE(m->weaponDef(weaponId(key))->held()) << key;
}

// The announcement on opening: a fresh install counts weapon 0 as announced, and each
// weapon reached since is announced once, in consecutive passes, skipping the knives (not
// announced).
TEST_F(WeaponCatalogue, OpeningThePanelAnnouncesEachNewlyReachedWeaponOnce) {
  struct Case {
    int level;
    std::string stored;  // "" fresh install
    std::string after;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {1, "", ",0", {}},
      {4, "", ",0,1", {"1"}},
      {7, ",0,1", ",0,1,2", {"2"}},
      {12, "", ",0,1,2,3,4", {"1", "2", "3", "4"}},
      {40, ",0,1,2,3,4,5,6,8,9,10,11,12", ",0,1,2,3,4,5,6,8,9,10,11,12", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    makeWorld();
    if (!c.stored.empty()) prefs->setString("_unlocked_Weapon", c.stored);
    gameManager* m = play(c.level);
    openPanel();
    EXPECT_EQ(recorded(), c.after);
    EXPECT_EQ(pagesShown(), c.pages);
    EXPECT_EQ(m->weaponUnlockPanel->activeSelf(), !c.pages.empty());
    EXPECT_EQ(m->isNewInWeapon(), !c.pages.empty());
    EXPECT_EQ(shown(m->weaponeCenterButton->object(), "New"), !c.pages.empty());
    EXPECT_FALSE(game::weaponIdListContains(recorded(), kKnives));
  }
}

TEST_F(WeaponCatalogue, EntriesShowNamePriceOrLockLevelAndAFreeWeaponHidesItsButtons) {
  prefs->setString("_unlocked_Weapon", ",0,1,2,3");
  gameManager* m = play(5);
  m->weapons().weaponPrice[kBat] = 0;
  openPanel();
  EXPECT_EQ(entry(kPistol).find("weaponName")->getComponent<eng::Text>()->text, "Pistol");
  EXPECT_EQ(entry(kPistol).find("coin/price")->getComponent<eng::Text>()->text,
            std::to_string(m->weapons().weaponPrice[kPistol]));
  EXPECT_FALSE(shown(entry(kPistol), "Lock"));
  EXPECT_TRUE(shown(entry(kPistol), "coin"));
  EXPECT_TRUE(shown(entry(kPistol), "AdButton"));
  // Free: neither button.
  EXPECT_FALSE(shown(entry(kBat), "coin"));
  EXPECT_FALSE(shown(entry(kBat), "AdButton"));
  // Not reached yet: the lock with its level.
  EXPECT_TRUE(shown(entry(kAxe), "Lock"));
  EXPECT_EQ(entry(kAxe).find("Lock/lock-text")->getComponent<eng::Text>()->text,
            "LVL " + std::to_string(m->weapons().weaponUnlockAt[kAxe]));
}

// Level 7 has levels 6 to 10 on the strip and the axe comes at 8: the third label
// gives way to its picture.
TEST_F(WeaponCatalogue, TheStripShowsTheNextWeaponsPictureAtItsLevel) {
  prefs->setString("_unlocked_Weapon", ",0,1,2");
  gameManager* m = play(7);
  ASSERT_EQ(m->weapons().weaponUnlockAt[kAxe], 8);
  openPanel();
  const std::vector<std::string> expected = {"6", "7", "8", "9", "10"};
  for (size_t j = 0; j < m->levelNumberLabels.size(); ++j) {
    SCOPED_TRACE(j);
    eng::Text& label = *m->levelNumberLabels[j];
    ASSERT_EQ(label.text, expected[j]);
    eng::Object* item = label.object().parent()->find("unlockItem");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->activeSelf(), j == 2);
    EXPECT_EQ(label.object().activeSelf(), j != 2);
  }
  eng::Image* item =
      m->levelNumberLabels[2]->object().parent()->find("unlockItem")->getComponent<eng::Image>();
  EXPECT_EQ(item->sprite, entry(kAxe).find("weaponImage")->getComponent<eng::Image>()->sprite);
  EXPECT_NE(item->sprite, nullptr);
}

// Before the run, on the welcome screen, the strip already shows the weapons still to come
// at their levels; a weapon reached but not yet announced waits for the panel, and the knives are
// never drawn.
TEST_F(WeaponCatalogue, TheWelcomeScreensStripShowsTheWeaponsStillToCome) {
  struct Case {
    int level;
    std::vector<std::pair<size_t, int>> pictures;  // strip slot, weapon id
  };
  const Case cases[] = {
      {1, {{1, kBat}, {4, kShotgun}}},
      {2, {{4, kShotgun}}},
      {7, {{2, kAxe}}},
      {13, {{3, 8}}},  // the hammer at 14; the grenade at 11 is reached
      {17, {{2, 6}, {4, weaponId("FlameThrower")}}},  // the molotov at 18, the flame at 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    makeWorld();
    prefs->setInt("level", c.level);
    openGame(30);
    gameManager* m = gm();
    ASSERT_FALSE(state().gameStarted);
    ASSERT_TRUE(m->welcomeScreen->object().activeInHierarchy());
    for (size_t j = 0; j < m->levelNumberLabels.size(); ++j) {
      SCOPED_TRACE(j);
      eng::Text& label = *m->levelNumberLabels[j];
      eng::Object* item = label.object().parent()->find("unlockItem");
      ASSERT_NE(item, nullptr);
      int want = -1;
      for (const auto& [slot, id] : c.pictures)
        if (slot == j) want = id;
      EXPECT_EQ(item->activeInHierarchy(), want >= 0);
      EXPECT_EQ(label.object().activeSelf(), want < 0);
      if (want < 0) continue;
      EXPECT_EQ(label.text, std::to_string(m->weapons().weaponUnlockAt[static_cast<size_t>(want)]));
      const auto& picture = entry(want).find("weaponImage")->getComponent<eng::Image>()->sprite;
      EXPECT_NE(picture, nullptr);
      EXPECT_EQ(item->getComponent<eng::Image>()->sprite, picture);
    }
  }
}

// Knives (not announced) at level 3 are never drawn on the strip of levels 1 to 5.
TEST_F(WeaponCatalogue, IdSevenIsNeverOnTheStrip) {
  gameManager* m = play(1);
  ASSERT_EQ(m->weapons().weaponUnlockAt[kKnives], 3);
  openPanel();
  ASSERT_EQ(m->levelNumberLabels[2]->text, "3");
  EXPECT_FALSE(m->levelNumberLabels[2]->object().parent()->find("unlockItem")->activeSelf());
  EXPECT_TRUE(m->levelNumberLabels[2]->object().activeSelf());
  // The bat at 2 is.
  EXPECT_TRUE(m->levelNumberLabels[1]->object().parent()->find("unlockItem")->activeSelf());
}

TEST_F(WeaponCatalogue, BuyingChargesThePriceEachTimeAndTooFewCoinsDoNothing) {
  prefs->setString("_unlocked_Weapon", ",0,1,2,3");
  gameManager* m = play(5, 60);
  ASSERT_EQ(m->weapons().weaponPrice[kPistol], 60);
  openPanel();
  tap(screenCentre(*entry(kPistol).find("coin")));
  EXPECT_EQ(m->COINS(), 0);
  EXPECT_EQ(m->currencyText->text, "0");
  EXPECT_EQ(m->weapons().selectedWeaponeId, kPistol);
  ASSERT_TRUE(m->weapons().currentWeapone);
  EXPECT_FALSE(m->weaponePanel->activeSelf());
  EXPECT_TRUE(m->weaponeCenterButton->object().activeSelf());
  step(5);
  EXPECT_TRUE(m->isUIClosed());

  eng::Object* first = m->weapons().currentWeapone.get();
  openPanel();
  m->SelectWeapon(kPistol);
  EXPECT_EQ(m->COINS(), 0);
  EXPECT_EQ(m->weapons().currentWeapone.get(), first);
  EXPECT_TRUE(m->weaponePanel->activeSelf());

  // Enough again: the old copy goes and the new one is charged.
  m->setCOINS(200);
  m->SelectWeapon(kPistol);
  step();
  EXPECT_EQ(m->COINS(), 140);
  EXPECT_TRUE(m->weapons().currentWeapone);
  EXPECT_NE(m->weapons().currentWeapone.get(), first);
}

// An earned weapon reward still pays the price (a UA build grants at once).
// A watched weapon ad is the weapon's price: the weapon is given for this use and no
// coins are taken, with plenty of coins, exactly the price, or too few.
TEST_F(WeaponCatalogue, AWatchedWeaponAdGivesTheWeaponWithoutCharging) {
  for (const int coins : {1000, 60, 0}) {
    SCOPED_TRACE(coins);
    makeWorld();
    prefs->setString("_unlocked_Weapon", ",0,1,2,3");
    gameManager* m = play(5, coins);
    tunables().isUaBuild = true;  // the ad's grant comes at the tap
    for (const int id : {kPistol, kShotgun}) {
      openPanel();
      tap(screenCentre(*entry(id).find("AdButton")));
      EXPECT_EQ(m->weapons().selectedWeaponeId, id);
      EXPECT_TRUE(m->weapons().currentWeapone);
      EXPECT_FALSE(m->weaponePanel->activeSelf());
      EXPECT_EQ(m->COINS(), coins);
      EXPECT_EQ(m->currencyText->text, std::to_string(coins));
    }
  }
}

TEST_F(WeaponCatalogue, AThrownSelectionPlacesNothingAndRemovesTheHeldWeapon) {
  gameManager* m = play(30, 1000);
  m->OpenCloseWeaponeMenu();
  m->SelectWeapon(kShotgun);
  ASSERT_TRUE(m->weapons().currentWeapone);
  eng::Ref<eng::Object> shotgun = m->weapons().currentWeapone;
  m->OpenCloseWeaponeMenu();
  m->SelectWeapon(kNuke);
  step();
  EXPECT_EQ(m->weapons().selectedWeaponeId, kNuke);
  EXPECT_FALSE(m->weapons().currentWeapone);
  EXPECT_FALSE(shotgun);
  EXPECT_EQ(m->COINS(),
            1000 - m->weapons().weaponPrice[kShotgun] - m->weapons().weaponPrice[kNuke]);
}

// The template's local x is the side of the room away from the player: mirrored when
// the spine stands right of the origin.
TEST_F(WeaponCatalogue, AHeldWeaponIsPlacedBesideThePlayerMirroredByTheSpinesSide) {
  struct Case {
    float spineX;
    float sign;
  };
  // A spine set to exactly 0 reads back a hair off it through its parents' transforms,
  // so the middle case stands just left of it.
  for (const Case c : {Case{0.5f, -1.0f}, Case{-0.01f, 1.0f}, Case{-1.2f, 1.0f}}) {
    SCOPED_TRACE(c.spineX);
    makeWorld();
    gameManager* m = play(5, 0);
    eng::Object* spine = player()->spine.get();
    eng::Vec3 at = spine->transform().position();
    spine->transform().setPosition({c.spineX, at.y, at.z});
    m->DEV_SelectWeapon(kPistol);
    ASSERT_TRUE(m->weapons().currentWeapone);
    const auto& tmpl = m->weapons().weaponTemplates[kPistol]->nodes()[0];
    EXPECT_EQ(m->weapons().currentWeapone->parent(), m->weaponeParent.get());
    EXPECT_FLOAT_EQ(m->weapons().currentWeapone->transform().localPosition().x,
                    c.sign * tmpl.position.x);
    EXPECT_FLOAT_EQ(m->weapons().currentWeapone->transform().localPosition().y, tmpl.position.y);
    EXPECT_FALSE(m->onUI);
  }
}

TEST_F(WeaponCatalogue, TheBadgeClearsWhenTheButtonIsTapped) {
  gameManager* m = play(4);
  openPanel();
  ASSERT_TRUE(m->isNewInWeapon());
  m->OpenCloseWeaponeMenu();
  m->weaponUnlockPanel->setActive(false);
  step(5);
  tap(screenCentre(m->weaponeCenterButton->object()));
  EXPECT_FALSE(m->isNewInWeapon());
  EXPECT_FALSE(shown(m->weaponeCenterButton->object(), "New"));
  EXPECT_TRUE(m->weaponePanel->activeSelf());
}

// The announcement's button closes its page, and the panel with the last one.
TEST_F(WeaponCatalogue, EachAnnouncementPageClosesOnItsButton) {
  gameManager* m = play(12);
  openPanel();
  ASSERT_EQ(pagesShown().size(), 4u);
  for (int left = 3; left >= 0; --left) {
    eng::Object* top = m->weaponUnlockPanel->find(pagesShown().back());
    tap(screenCentre(*top->find("Ok")));
    EXPECT_EQ(pagesShown().size(), static_cast<size_t>(left));
  }
  EXPECT_FALSE(m->weaponUnlockPanel->activeSelf());
  EXPECT_TRUE(m->weaponePanel->activeSelf());
}

// Dragging the list scrolls it; the drag neither buys what it began on nor flings.
TEST_F(WeaponCatalogue, DraggingTheListScrollsItWithoutBuyingOrFlinging) {
  prefs->setString("_unlocked_Weapon", ",0,1,2,3");
  gameManager* m = play(5, 1000);
  openPanel();
  auto* scroll = m->weaponePanel->findDeep("View")->getComponent<eng::ScrollView>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->maxScroll(), 0.0f);
  const eng::Vec3 before = player()->spine->transform().position();
  const eng::Vec2 from = screenCentre(*entry(kShotgun).find("coin"));
  const int64_t f = world->time().frameCount;
  script->at(f + 1).swipe(from, from - eng::Vec2(0.0f, 500.0f), 10);
  step(14);
  EXPECT_GT(scroll->scrollY(), 300.0f);
  EXPECT_EQ(m->weapons().selectedWeaponeId, -1);
  EXPECT_EQ(m->COINS(), 1000);
  EXPECT_TRUE(m->weaponePanel->activeSelf());
  step(30);
  EXPECT_LT(glm::length(player()->spine->transform().position() - before), 0.05f);
  // Far past the end it stops at the last row.
  for (int i = 0; i < 2; ++i) {
    script->at(world->time().frameCount + 1).swipe(from, from - eng::Vec2(0.0f, 1500.0f), 10);
    step(14);
  }
  EXPECT_FLOAT_EQ(scroll->scrollY(), scroll->maxScroll());
}

TEST_F(WeaponCatalogue, TheRunsEndRemovesTheHeldWeaponAndARevivesShowsTheButtonAgain) {
  gameManager* m = play(5, 1000);
  m->DEV_SelectWeapon(kPistol);
  ASSERT_TRUE(m->weapons().currentWeapone);
  m->gameOver(0.0f);
  step(3);
  EXPECT_FALSE(m->weapons().currentWeapone);
  EXPECT_FALSE(m->weaponeCenterButton->object().activeSelf());
  m->ReviveGame(30);
  step(3);
  EXPECT_TRUE(m->weaponeCenterButton->object().activeSelf());

  m->DEV_SelectWeapon(kBat);
  ASSERT_TRUE(m->weapons().currentWeapone);
  m->levelComplete(0.0f);
  step(3);
  EXPECT_FALSE(m->weapons().currentWeapone);
  EXPECT_FALSE(m->weaponePanel->activeSelf());
}

}  // namespace
