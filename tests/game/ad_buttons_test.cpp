// The rewarded-ad buttons on the real screens with the local ad network: each one says it
// is waiting while no ad has loaded and comes live when one has; a watched weapon ad gives
// the weapon without taking coins.
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/sdk/local_ads.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/rewards/RewardedAdButton.h"
#include "game/rewards/rewardMeter.h"
#include "game/services/advert.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;
using game::RewardedAdButton;

class AdButtons : public GameFixture {
 public:
  void configure(game::WorldBackends& b) override {
    eng::LocalAdSettings s;
    s.loadSeconds = 1.0f;
    ads = useLocalAds(b, s);
    b.clock = std::make_unique<eng::FixedClock>(eng::LocalDateTime{2026, 3, 1, 9, 30, 0});
  }
  void seconds(float s) { step(static_cast<int>(s / kFrame + 0.5f)); }
  bool adReady() const { return game::advert::rewardedAdReady(*world); }
  eng::Object* find(eng::Object* from, const char* path) const {
    eng::Object* o = from ? from->find(path) : nullptr;
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  void openPanel() {
    gameManager* m = gm();
    if (!m->weaponePanel->activeSelf()) m->OpenCloseWeaponeMenu();
    step(30);  // the sheet slides in
  }

  eng::LocalAdNetwork* ads = nullptr;
};

// Every rewarded-ad button, on its screen, before the first ad has loaded: greyed, with
// "LOADING" over it, and a tap shows no ad. Once the ad loads it is live, and a tap shows
// the rewarded ad.
TEST_F(AdButtons, EachWaitsVisiblyForItsAdAndComesLiveWhenItLoads) {
  struct Case {
    const char* name;
    int level;
    // Opens the button's screen and returns the button.
    std::function<eng::Object*(AdButtons&)> open;
  };
  const std::vector<Case> cases = {
      {"attack power", 7,
       [](AdButtons& t) {
         eng::Object* content = t.find(t.gm()->attackPanel.get(), "content");
         for (eng::Object* power : content->children())
           if (power->activeSelf()) return power;
         return static_cast<eng::Object*>(nullptr);
       }},
      {"weapon", 5,
       [](AdButtons& t) {
         t.prefs->setString("_unlocked_Weapon", ",0,1,2,3");
         t.openPanel();
         return t.find(t.gm()->weapon_list[0].get(), "AdButton");
       }},
      {"revive", 5,
       [](AdButtons& t) {
         t.gm()->startGame();
         t.gm()->gameOver(0.0f);
         t.step(2);
         return &t.gm()->reviveButton->object();
       }},
      {"reward meter", 4,
       [](AdButtons& t) {
         t.gm()->startGame();
         t.gm()->levelComplete(0.0f);
         t.step(2 + 120);  // after the character progress bar
         return t.find(t.gm()->levelCompletePanel.get(), "RewardMeter/MultiplierButton");
       }},
      {"daily x2", 2,
       [](AdButtons& t) {
         t.gm()->restartGame();
         t.stepUntilReloaded();
         return t.find(t.gm()->dailyBonusPanel.get(), "ClaimX2");
       }},
      {"coin shop", 2,
       [](AdButtons& t) {
         t.gm()->characterPanel->setActive(true);
         t.step(2);
         return t.find(t.gm()->characterPanel.get(), "Sheet/Pages/Tab-0/CoinAd");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeWorld();
    prefs->setInt("level", c.level);
    openGame();
    eng::Object* button = c.open(*this);
    ASSERT_NE(button, nullptr);
    step(2);
    ASSERT_FALSE(adReady()) << "the ad loaded before the screen could be seen";
    auto* wait = button->getComponent<RewardedAdButton>();
    ASSERT_NE(wait, nullptr) << "no loading state on this button";
    auto* b = button->getComponent<eng::Button>();
    EXPECT_TRUE(wait->loading());
    EXPECT_FALSE(b->isInteractable());
    eng::Object* overlay = button->find("AdLoading");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->activeInHierarchy());
    EXPECT_EQ(overlay->find("Label")->getComponent<eng::Text>()->text.rfind("LOADING", 0), 0u);
    tap(screenCentre(*button));
    EXPECT_FALSE(ads->cardOpen() || ads->cardPending()) << "an ad for a tap on a waiting button";

    for (int f = 0; f < 6 * 60 && !adReady(); ++f) step();
    ASSERT_TRUE(adReady());
    step();
    EXPECT_FALSE(wait->loading());
    EXPECT_TRUE(b->isInteractable());
    EXPECT_FALSE(overlay->activeInHierarchy());
    tap(screenCentre(*button));
    EXPECT_TRUE(ads->cardIsRewarded()) << "the live button shows no rewarded ad";
  }
}

// The REVIVE button says it costs an ad, like every other rewarded button.
TEST_F(AdButtons, ReviveCarriesTheAdBadge) {
  openGame();
  eng::Object* badge = gm()->reviveButton->object().find("AdBadge");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->find("Label")->getComponent<eng::Text>()->text, "AD");
}

// A weapon ad watched to its end gives the weapon for this use: with too few coins for
// its price, and with enough, no coin is taken.
TEST_F(AdButtons, AWatchedWeaponAdGivesTheWeaponWithTooFewCoinsAndTakesNone) {
  for (const int coins : {0, 5000}) {
    SCOPED_TRACE(coins);
    makeWorld();
    prefs->setInt("level", 5);
    prefs->setInt("_coins", coins);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3");
    openGame();
    seconds(4.0f);
    ASSERT_TRUE(adReady());
    openPanel();
    gameManager* m = gm();
    ASSERT_GT(m->weapons().weaponPrice[0], coins == 0 ? 0 : -1);
    tap(screenCentre(*m->weapon_list[0]->find("AdButton")));
    step();
    ASSERT_TRUE(ads->cardIsRewarded());
    seconds(ads->settings().rewardedSeconds + 0.1f);
    ASSERT_TRUE(ads->closeCard());
    seconds(0.5f);
    EXPECT_EQ(m->weapons().selectedWeaponeId, 0);
    EXPECT_TRUE(m->weapons().currentWeapone);
    EXPECT_EQ(m->COINS(), coins);
    EXPECT_EQ(m->currencyText->text, std::to_string(coins));
  }
}

}  // namespace

namespace {

// The meter's rewarded multiplier through a real ad: the arrow stops at the tap, so the
// grant after the watch pays what the button showed then. An ad left early pays nothing
// and leaves the choice open (the arrow stays where the tap stopped it), and the base
// coins can still be taken, once.
TEST_F(AdButtons, TheMeterAdPaysWhatTheButtonShowedWhenItWasTapped) {
  for (const int wait : {0, 9, 17, 26}) {
    for (const bool toTheEnd : {true, false}) {
      SCOPED_TRACE(std::to_string(wait) + (toTheEnd ? " watched" : " left early"));
      makeWorld();
      prefs->setInt("level", 4);
      openGame();
      seconds(4.0f);
      ASSERT_TRUE(adReady());
      gm()->startGame();
      gm()->timer = 16.0f;  // base 20
      gm()->levelComplete(0.0f);
      step(2 + 120);  // after the character progress bar
      eng::Object* meter = find(gm()->levelCompletePanel.get(), "RewardMeter");
      auto* m = meter->getComponent<game::rewardMeter>();
      step(wait);
      const eng::Vec2 at = screenCentre(*meter->find("MultiplierButton"));
      const int64_t f = world->time().frameCount;
      script->at(f + 1).down(at);
      script->at(f + 2).up(at);
      step();
      const int shown = std::stoi(m->rewardText->text);
      step(2);
      ASSERT_TRUE(ads->cardIsRewarded());
      seconds(toTheEnd ? ads->settings().rewardedSeconds + 0.1f : 1.0f);
      ASSERT_TRUE(ads->closeCard());
      seconds(1.0f);
      EXPECT_EQ(std::stoi(m->rewardText->text), shown) << "the arrow moved after the tap";
      if (toTheEnd) {
        EXPECT_EQ(gm()->COINS(), shown);
        EXPECT_TRUE(m->choiceMade());
        continue;
      }
      EXPECT_EQ(gm()->COINS(), 0);
      EXPECT_FALSE(m->choiceMade());
      tap(screenCentre(*meter->find("noThanksButton")));
      EXPECT_EQ(gm()->COINS(), 20);
      m->GetReward(true);  // a late grant
      EXPECT_EQ(gm()->COINS(), 20);
    }
  }
}

}  // namespace
