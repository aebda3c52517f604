// Coins: the two coin flights, rounding to a multiple, the coins a level is worth and the
// level-end reward meter, on the real scene.
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/flow/camFollow.h"
#include "game/rewards/FloatExtensions.h"
#include "game/rewards/GemMagnetEffect.h"
#include "game/rewards/rewardMeter.h"
#include "game/services/economy.h"
#include "tests/game/game_fixture.h"

namespace {

using game::FloatExtensions;
using game::gameManager;
using game::GemMagnetEffect;
using game::rewardMeter;
using R = FloatExtensions::ROUNDING;
constexpr int kSecond = 60;  // frames

TEST(FloatExtensions, RoundsToTheMultipleUpDownOrToTheEvenNeighbour) {
  struct Case {
    float f;
    int multiple;
    R how;
    float expected;
  };
  const Case cases[] = {
      {7, 5, R::UP, 10},
      {7, 5, R::DOWN, 5},
      {7, 5, R::CLOSEST, 5},
      {12.5f, 5, R::CLOSEST, 10},
      {17.5f, 5, R::CLOSEST, 20},
      {-7, 5, R::DOWN, -10},
      // Level loading's use: the levels before the current group of five.
      {0, 5, R::DOWN, 0},
      {4, 5, R::DOWN, 0},
      {5, 5, R::DOWN, 5},
      {9, 5, R::DOWN, 5},
      {10, 5, R::DOWN, 10},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(FloatExtensions::ToNearestMultiple(c.f, c.multiple, c.how), c.expected)
        << c.f << " to " << c.multiple << " rounding " << static_cast<int>(c.how);
  // In hundredths: 0.123 is 12, 0.05 is 5, 12 / 5 = 2.4 rounds to 2, so 0.1.
  EXPECT_FLOAT_EQ(FloatExtensions::ToNearestMultiple(0.123f, 0.05f, R::CLOSEST), 0.1f);
  EXPECT_FLOAT_EQ(FloatExtensions::ToNearestMultiple(0.123f, 0.05f, R::UP), 0.15f);
  EXPECT_FLOAT_EQ(FloatExtensions::ToNearestMultiple(0.123f, 0.05f, R::DOWN), 0.1f);
}

class Coins : public GameFixture {
 protected:
  int coins() const { return gm()->COINS(); }
  GemMagnetEffect* panelFlight() const {
    return gm()->characterPanel->getComponent<GemMagnetEffect>();
  }
  // The copies in flight: children of the flight parent made from the coin template.
  static int copiesUnder(GemMagnetEffect* flight) {
    int n = 0;
    for (eng::Object* child : flight->_gemparent->children()) n += child->name() == "FlyingCoin";
    return n;
  }
  rewardMeter* meter() const {
    eng::Object* o = gm()->levelCompletePanel->find("RewardMeter");
    return o ? o->getComponent<rewardMeter>() : nullptr;
  }
  // Wins level `level` with `timeLeft` of 40 s on the clock and waits for the meter.
  rewardMeter* winLevel(int level, float timeLeft) {
    prefs->setInt("level", level);
    openGame();
    gameManager* m = gm();
    m->startGame();
    m->timer = timeLeft;
    m->levelComplete(0.0f);
    step(2 + 120);  // the character progress bar fills for 2 s before the meter starts
    return meter();
  }
};

// A panel burst flies at most 100 copies. The whole amount is in the balance at once;
// the counter shows the part above whole hundreds at once and counts each copy's worth
// as it lands, with a haptic pulse.
TEST_F(Coins, PanelBurstCapsTheCopiesAndCreditsTheWholeAmountAtOnce) {
  struct Case {
    int amount;
    int atOnce;
    int copies;
  };
  for (const Case c : {Case{100, 0, 100}, Case{101, 1, 100}, Case{150, 50, 100}, Case{250, 50, 100},
                       Case{7, 0, 7}}) {
    SCOPED_TRACE(c.amount);
    makeWorld();
    openGame();
    GemMagnetEffect* flight = panelFlight();
    ASSERT_NE(flight, nullptr);
    haptics->reset();
    flight->spawnCoinOnUI(eng::Vec3(0.0f), c.amount);
    EXPECT_EQ(coins(), c.amount);
    EXPECT_EQ(prefs->getInt("_coins", -1), c.amount) << "not saved at the grant";
    EXPECT_EQ(copiesUnder(flight), c.copies);
    EXPECT_EQ(gm()->currencyText->text, std::to_string(c.atOnce));
    const int worth = c.amount > 100 ? c.amount / 100 : 1;
    for (int f = 0; f < 90 && copiesUnder(flight) > 0; ++f) {
      step();
      EXPECT_EQ(coins(), c.amount);
      EXPECT_EQ(gm()->currencyText->text,
                std::to_string(c.atOnce + worth * (c.copies - copiesUnder(flight))));
    }
    step();
    EXPECT_EQ(copiesUnder(flight), 0);
    EXPECT_EQ(haptics->lightImpacts(), c.copies);
    EXPECT_EQ(gm()->currencyText->text, std::to_string(c.amount));
  }
}

TEST_F(Coins, NothingFliesForNoCoins) {
  openGame();
  for (int amount : {0, -5}) {
    panelFlight()->spawnCoinOnUI(eng::Vec3(0.0f), amount);
    gm()->GemMagnetEffect->spawnDiamond(eng::Vec3(0.0f), amount);
  }
  EXPECT_EQ(copiesUnder(panelFlight()), 0);
  EXPECT_EQ(copiesUnder(gm()->GemMagnetEffect.get()), 0);
  step(kSecond);
  EXPECT_EQ(coins(), 0);
}

// Coins still in the air when the scene is left were credited when they were granted:
// the next scene's counter shows them all.
TEST_F(Coins, CoinsInFlightAtAReloadAreKept) {
  openGame();
  panelFlight()->spawnCoinOnUI(eng::Vec3(0.0f), 40);
  gm()->GemMagnetEffect->spawnDiamond(player()->spine->transform().position(), 6);
  step(10);
  ASSERT_GT(copiesUnder(panelFlight()), 0);
  gm()->restartGame();
  stepUntilReloaded();
  EXPECT_EQ(coins(), 46);
  EXPECT_EQ(gm()->currencyText->text, "46");
}

// A panel hidden while its coins fly shows them on the counter at once.
TEST_F(Coins, APanelHiddenMidFlightShowsItsCoinsAtOnce) {
  openGame();
  gm()->characterPanel->setActive(true);
  panelFlight()->spawnCoinOnUI(eng::Vec3(0.0f), 30);
  step(5);
  EXPECT_NE(gm()->currencyText->text, "30");
  gm()->characterPanel->setActive(false);
  EXPECT_EQ(gm()->currencyText->text, "30");
  EXPECT_EQ(game::Economy::of(*world)->coinsInFlight(), 0);
  step(kSecond * 2);
  EXPECT_EQ(gm()->currencyText->text, "30");
  EXPECT_EQ(coins(), 30);
}

// The gem flight of play: six coins from the point of the event, each a little smaller,
// curling into the counter, which pulses as each one pays.
TEST_F(Coins, GemFlightShrinksEachCoinAndPulsesTheCounterOnEveryArrival) {
  openGame();
  GemMagnetEffect* gems = gm()->GemMagnetEffect.get();
  ASSERT_NE(gems, nullptr) << "the scene's gameManager has no coin flight for play";
  ASSERT_TRUE(gems->MoneyUIParent);
  const eng::Vec3 where = player()->spine->transform().position();
  gems->spawnDiamond(where, 6);
  ASSERT_EQ(copiesUnder(gems), 6);
  std::vector<eng::Object*> copies;
  for (eng::Object* child : gems->_gemparent->children())
    if (child->name() == "FlyingCoin") copies.push_back(child);
  step(8);  // past the 0.1 s grow, before the shrink that starts at 0.5 s
  const float targets[] = {100, 95, 90, 85, 80, 75};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(copies[static_cast<size_t>(i)]->transform().localScale().x, targets[i], 1e-3f) << i;
  EXPECT_EQ(coins(), 6) << "credited when granted";
  bool pulsed = false;
  for (int f = 0; f < 90 && copiesUnder(gems) > 0; ++f) {
    step();
    EXPECT_EQ(gm()->currencyText->text, std::to_string(6 - copiesUnder(gems)));
    if (copiesUnder(gems) < 6 &&
        std::abs(gems->MoneyUIParent->transform().localScale().x - 1.0f) > 1e-3f)
      pulsed = true;
  }
  step(kSecond);
  EXPECT_EQ(coins(), 6);
  EXPECT_TRUE(pulsed) << "the counter never pulsed";
  EXPECT_NEAR(gems->MoneyUIParent->transform().localScale().x, 1.0f, 1e-3f);
  EXPECT_EQ(gm()->currencyText->text, "6");
}

// What a shop spends through: a price the balance does not hold takes nothing at all.
TEST_F(Coins, ASpendTakesThePriceOnlyWhenTheBalanceHoldsIt) {
  openGame();
  game::Economy* economy = game::Economy::of(*world);
  ASSERT_NE(economy, nullptr);
  struct Case {
    int balance, price;
    bool taken;
    int after;
  };
  for (const Case c : {Case{100, 60, true, 40}, Case{60, 60, true, 0}, Case{59, 60, false, 59},
                       Case{0, 1, false, 0}, Case{10, 0, true, 10}, Case{10, -5, true, 10}}) {
    SCOPED_TRACE(std::to_string(c.balance) + " less " + std::to_string(c.price));
    prefs->setInt("_coins", c.balance);
    economy->showBalance();
    EXPECT_EQ(economy->spend(c.price, "a test"), c.taken);
    EXPECT_EQ(prefs->getInt("_coins", -1), c.after);
    EXPECT_EQ(gm()->currencyText->text, std::to_string(c.after));
  }
}

TEST_F(Coins, ALevelIsWorthTheShareOfItsTimerLeft) {
  openGame();
  gameManager* m = gm();
  struct Case {
    float timer, maxTimer;
    int coins;
  };
  for (const Case c : {Case{3, 40, 5}, Case{40, 40, 50}, Case{8, 40, 10}, Case{16, 40, 20},
                       Case{0, 40, 5}, Case{60, 40, 50}, Case{0, 0, 50}}) {
    m->timer = c.timer;
    m->maxTimer = c.maxTimer;
    EXPECT_EQ(m->getMultiplierCoins(), c.coins) << c.timer << " of " << c.maxTimer;
  }
}

TEST_F(Coins, MeterZonesFollowTheTableAtTheirBoundaries) {
  struct Case {
    float angle;
    int label, multiplier;
  };
  const Case cases[] = {{31, 0, 2},     {30.9f, 1, 3}, {18, 1, 3},  {6, 2, 4},      {5.9f, 3, 5},
                        {-7, 3, 5},     {-7.1f, 4, 4}, {-20, 4, 4}, {-20.1f, 5, 3}, {-31, 5, 3},
                        {-31.1f, 6, 2}, {115, 0, 2},   {-115, 6, 2}};
  for (const Case& c : cases) {
    const rewardMeter::Zone z = rewardMeter::zoneAt(c.angle);
    EXPECT_EQ(z.label, c.label) << c.angle;
    EXPECT_EQ(z.multiplier, c.multiplier) << c.angle;
  }
  EXPECT_EQ(rewardMeter::zoneAt(std::numeric_limits<float>::quiet_NaN()).multiplier, 1);

  // The zone's label is the one highlighted, and only that one.
  rewardMeter* m = winLevel(4, 40.0f);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->multiplierText.size(), 7u);
  for (const Case& c : cases) {
    m->angle = c.angle;
    EXPECT_EQ(m->getRewardMultiplier(false), c.multiplier);
    for (int i = 0; i < 7; ++i) {
      const eng::Text* label = m->multiplierText[static_cast<size_t>(i)].get();
      const bool lit = i == c.label;
      EXPECT_FLOAT_EQ(label->transform().localScale().x, lit ? 1.4f : 1.0f) << c.angle << " " << i;
      EXPECT_EQ(label->color.g, 1.0f);
      EXPECT_EQ(label->color.r, lit ? 0.0f : 1.0f) << c.angle << " " << i;
    }
  }
}

TEST_F(Coins, MeterSwingsTheArrowAndTheRewardFollowsIt) {
  rewardMeter* m = winLevel(4, 16.0f);  // 16 of 40 s: base 20
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(tweens->isTweening("meter"));
  float lo = 1e9f, hi = -1e9f;
  for (int f = 0; f < 2 * kSecond + 5; ++f) {
    // The frame tick turns the arrow to where the swing left it, before this frame's swing.
    const float before = m->angle;
    step();
    lo = std::min(lo, m->angle);
    hi = std::max(hi, m->angle);
    const float z = m->arrow->transform().localEulerAngles().z;
    EXPECT_NEAR(z > 180.0f ? z - 360.0f : z, before, 0.01f);
  }
  EXPECT_NEAR(lo, -m->maxAngle, 1.0f);
  EXPECT_NEAR(hi, m->maxAngle, 1.0f);
  // Frozen in the centre zone, the reward shows five times the base.
  tweens->kill("meter");
  m->angle = 0.0f;
  step();
  EXPECT_EQ(m->baseCoins->text, "+20");
  EXPECT_EQ(m->rewardText->text, "100");
  EXPECT_EQ(m->rewardText->object().children().front()->getComponent<eng::Text>()->text, "100");
}

// The meter's three choices: the rewarded multiplier (its button; a UA build grants at
// the tap), the base coins (the NO THANKS button) and declining (NoThanksButton, which
// no button of the content calls). One choice per level end: whichever comes first is
// paid, at what its button showed, every button is spent, and a second choice, tapped or
// granted later, pays nothing. The coins and the next level are saved together.
enum class Choice { Ad, Base, Decline };

TEST_F(Coins, TheMeterPaysItsFirstChoiceOnceAndWhatItShowed) {
  const std::vector<std::vector<Choice>> sequences = {
      {Choice::Ad},
      {Choice::Base},
      {Choice::Decline},
      {Choice::Ad, Choice::Ad},
      {Choice::Ad, Choice::Base},
      {Choice::Ad, Choice::Decline},
      {Choice::Base, Choice::Ad},
      {Choice::Base, Choice::Base},
      {Choice::Base, Choice::Decline},
      {Choice::Decline, Choice::Ad},
      {Choice::Decline, Choice::Base},
      {Choice::Decline, Choice::Decline},
  };
  for (const std::vector<Choice>& choices : sequences) {
    std::string name;
    for (Choice c : choices)
      name += c == Choice::Ad ? "ad " : c == Choice::Base ? "base " : "decline ";
    SCOPED_TRACE(name);
    makeWorld();
    tunables().isUaBuild = true;
    rewardMeter* m = winLevel(4, 16.0f);  // 16 of 40 s: base 20
    ASSERT_NE(m, nullptr);
    step(7);
    eng::Object& meterObject = m->object();
    eng::Object* adButton = meterObject.find("MultiplierButton");
    eng::Object* baseButton = meterObject.find("noThanksButton");
    int paid = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
      const int shown = std::stoi(m->rewardText->text);
      const int before = coins();
      switch (choices[i]) {
        case Choice::Ad:
          tap(screenCentre(*adButton));
          if (i > 0) m->GetReward(true);  // an ad granted after another choice
          break;
        case Choice::Base:
          tap(screenCentre(*baseButton));
          if (i > 0) m->GetSimpleReward();
          break;
        case Choice::Decline:
          m->NoThanksButton();
          break;
      }
      if (i == 0) {
        paid = coins() - before;
        const int expected = choices[0] == Choice::Ad ? shown : choices[0] == Choice::Base ? 20 : 0;
        EXPECT_EQ(paid, expected);
        if (choices[0] == Choice::Ad) {
          EXPECT_GE(paid, 40);
        }
        EXPECT_EQ(prefs->getInt("level", 0), 5) << "the next level is saved with the coins";
        EXPECT_EQ(prefs->getInt("_coins", 0), paid);
        for (eng::Button* b : meterObject.getComponentsInChildren<eng::Button>(true))
          EXPECT_FALSE(b->interactable) << b->object().name() << " still live";
      } else {
        EXPECT_EQ(coins(), before) << "a second choice paid";
      }
    }
    const eng::Ref<gameManager> old(gm());
    stepUntilReloaded(4 * kSecond);
    ASSERT_FALSE(old);
    EXPECT_EQ(state().level, 5);
    EXPECT_EQ(coins(), paid);
    EXPECT_EQ(gm()->currencyText->text, std::to_string(paid));
  }
}

// The rewarded button pays the multiplier it showed when it was tapped, whenever in the
// swing the tap comes: every frame of a whole swing from the meter's first frame on,
// which crosses every zone edge.
TEST_F(Coins, TheMultiplierPaidIsTheOneShownAtTheTap) {
  std::set<int> seen;
  int edges = 0;
  for (int wait = 0; wait < 70; ++wait) {
    SCOPED_TRACE(wait);
    makeWorld();
    tunables().isUaBuild = true;
    prefs->setInt("level", 4);
    openGame();
    gm()->startGame();
    gm()->timer = 16.0f;  // base 20
    gm()->levelComplete(0.0f);
    rewardMeter* m = nullptr;
    // The meter starts once the character progress bar has filled (2 s).
    for (int f = 0; f < 200 && !(m && m->object().activeInHierarchy()); ++f) {
      step();
      m = meter();
    }
    ASSERT_TRUE(m && m->object().activeInHierarchy());
    // The meter has been drawn once; `wait` frames on, the finger comes down on the
    // button and lifts the frame after, when the button acts.
    step(wait);
    eng::Object* adButton = m->object().find("MultiplierButton");
    const eng::Vec2 at = screenCentre(*adButton);
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(at);
    script->at(f + 2).up(at);
    step();
    const int shown = std::stoi(m->rewardText->text);  // on screen as the finger lifts
    step();
    ASSERT_TRUE(m->choiceMade());
    EXPECT_EQ(coins(), shown);
    if (!seen.empty() && !seen.count(shown)) ++edges;
    seen.insert(shown);
    step(30);
    EXPECT_EQ(coins(), shown);
    EXPECT_EQ(std::stoi(m->rewardText->text), shown) << "the arrow moved on after the tap";
  }
  EXPECT_EQ(seen, (std::set<int>{40, 60, 80, 100})) << "the taps missed a zone";
  EXPECT_GE(edges, 3);
}

// With a start level of 3, the meter swings after level 3 is won, not after level 2.
TEST_F(Coins, TheMeterStartsAtTheLevelWonNotTheNext) {
  for (int level : {1, 2, 3, 4}) {
    SCOPED_TRACE(level);
    makeWorld();
    tunables().coin_multipler_screen_start = 3;
    rewardMeter* m = winLevel(level, 40.0f);
    ASSERT_NE(m, nullptr);
    step();
    EXPECT_EQ(m->object().find("PowerMeter")->activeSelf(), level >= 3);
    EXPECT_EQ(m->object().find("NextButton")->activeSelf(), level < 3);
    EXPECT_EQ(tweens->isTweening("meter"), level >= 3);
  }
}

// Switched off by the tunables, only the next button shows; it pays the base coins.
TEST_F(Coins, MeterSwitchedOffShowsOnlyTheNextButton) {
  tunables().coin_multipler_screen_enabled = false;
  rewardMeter* m = winLevel(4, 40.0f);
  ASSERT_NE(m, nullptr);
  eng::Object* meterObject = &m->object();
  for (const char* part : {"PowerMeter", "Pivot", "MultiplierButton", "noThanksButton"})
    EXPECT_FALSE(meterObject->find(part)->activeSelf()) << part;
  EXPECT_FALSE(tweens->isTweening("meter"));
  eng::Button* next = meterObject->find("NextButton")->getComponent<eng::Button>();
  ASSERT_TRUE(next->isActiveAndEnabled());
  next->press();
  const eng::Ref<gameManager> old(gm());
  step(kSecond + kSecond / 2);
  EXPECT_EQ(old->COINS(), 50);
  stepUntilReloaded(4 * kSecond);
  EXPECT_EQ(state().level, 5);
}

}  // namespace

namespace {

// A UA build grants rewarded rewards at once: the interface's ad buttons pay through the
// same flights as the ads' grants.
TEST_F(Coins, InAUaBuildTheAdButtonsPayAtOnce) {
  tunables().isUaBuild = true;
  rewardMeter* m = winLevel(4, 16.0f);  // base 20
  ASSERT_NE(m, nullptr);
  step();
  tweens->kill("meter");
  m->angle = 0.0f;  // the x5 zone
  step();           // shown
  m->object().find("MultiplierButton")->getComponent<eng::Button>()->press();
  EXPECT_TRUE(m->getReward);
  step(kSecond + kSecond / 2);
  EXPECT_EQ(coins(), 100);

  makeWorld();
  tunables().isUaBuild = true;
  openGame();
  gm()->characterPanel->setActive(true);
  eng::Object* shop = gm()->characterPanel->find("Sheet/Pages/Tab-0/CoinAd");
  ASSERT_NE(shop, nullptr);
  shop->getComponent<eng::Button>()->press();
  step(kSecond + kSecond / 2);
  EXPECT_EQ(coins(), tunables().shop_rv_coin_value);
}

}  // namespace
