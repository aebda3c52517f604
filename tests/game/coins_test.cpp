// Coins: the two coin flights, rounding to a multiple, the coins a level is worth and the
// level-end reward meter, on the real scene.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/flow/camFollow.h"
#include "game/rewards/FloatExtensions.h"
#include "game/rewards/GemMagnetEffect.h"
#include "game/rewards/rewardMeter.h"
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
    step(2);
    return meter();
  }
};

// A panel burst flies at most 100 copies; the part above whole hundreds is paid at once,
// each copy pays its worth on arrival with a haptic pulse, and the total is the amount.
TEST_F(Coins, PanelBurstCapsTheCopiesAndPaysTheWholeAmount) {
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
    EXPECT_EQ(coins(), c.atOnce);
    EXPECT_EQ(copiesUnder(flight), c.copies);
    EXPECT_EQ(gm()->currencyText->text, std::to_string(c.atOnce));
    const int worth = c.amount > 100 ? c.amount / 100 : 1;
    // Every coin in the balance has landed: what is paid is the part at once plus the
    // worth of each copy gone.
    for (int f = 0; f < 90 && copiesUnder(flight) > 0; ++f) {
      step();
      EXPECT_EQ(coins(), c.atOnce + worth * (c.copies - copiesUnder(flight)));
    }
    step();
    EXPECT_EQ(copiesUnder(flight), 0);
    EXPECT_EQ(coins(), c.amount);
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

// Coins left in the air when the scene is left are never paid.
TEST_F(Coins, CoinsInFlightAtAReloadAreLost) {
  openGame();
  panelFlight()->spawnCoinOnUI(eng::Vec3(0.0f), 40);
  gm()->restartGame();
  stepUntilReloaded();
  step(kSecond * 2);
  EXPECT_EQ(coins(), 0);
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
  bool pulsed = false;
  for (int f = 0; f < 90 && copiesUnder(gems) > 0; ++f) {
    step();
    EXPECT_EQ(coins(), 6 - copiesUnder(gems));
    if (coins() > 0 && std::abs(gems->MoneyUIParent->transform().localScale().x - 1.0f) > 1e-3f)
      pulsed = true;
  }
  step(kSecond);
  EXPECT_EQ(coins(), 6);
  EXPECT_TRUE(pulsed) << "the counter never pulsed";
  EXPECT_NEAR(gems->MoneyUIParent->transform().localScale().x, 1.0f, 1e-3f);
  EXPECT_EQ(gm()->currencyText->text, "6");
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

// A rewarded multiplier in the centre zone pays five times the base, stops the swing and
// the camera, kills both buttons and loads the next level two seconds later.
TEST_F(Coins, MultipliedRewardPaysTheZoneUnderTheArrow) {
  rewardMeter* m = winLevel(4, 16.0f);
  ASSERT_NE(m, nullptr);
  step();
  m->angle = 0.0f;  // the swing writes it each frame; GetReward reads it before the next
  m->GetReward(true);
  EXPECT_FALSE(tweens->isTweening("meter"));
  EXPECT_TRUE(m->getReward);
  EXPECT_FALSE(gm()->camFollow->enabled());
  EXPECT_FALSE(m->next->interactable);
  EXPECT_FALSE(m->multiplier->interactable);
  const eng::Ref<gameManager> old(gm());
  step(kSecond + kSecond / 2);
  EXPECT_EQ(old->COINS(), 100);
  stepUntilReloaded(4 * kSecond);
  ASSERT_FALSE(old);
  EXPECT_EQ(state().level, 5);
  EXPECT_EQ(coins(), 100);
}

// The player's way out without an ad: the meter hides, the base coins fly, the swing
// goes on unseen, and the next level loads.
TEST_F(Coins, NoThanksButtonTakesTheBaseCoinsAndLoadsTheNextLevel) {
  rewardMeter* m = winLevel(4, 16.0f);
  ASSERT_NE(m, nullptr);
  eng::Object* meterObject = &m->object();
  eng::Button* take = meterObject->find("noThanksButton")->getComponent<eng::Button>();
  ASSERT_TRUE(take->isActiveAndEnabled());
  EXPECT_FALSE(meterObject->find("NextButton")->activeSelf());
  take->press();
  for (const char* part : {"PowerMeter", "Pivot", "MultiplierButton", "noThanksButton"})
    EXPECT_FALSE(meterObject->find(part)->activeSelf()) << part;
  EXPECT_TRUE(tweens->isTweening("meter"));
  const eng::Ref<gameManager> old(gm());
  step(kSecond + kSecond / 2);
  EXPECT_EQ(old->COINS(), 20);
  stepUntilReloaded(4 * kSecond);
  ASSERT_FALSE(old);
  EXPECT_EQ(state().level, 5);
  EXPECT_EQ(coins(), 20);
}

TEST_F(Coins, DecliningPaysNothingAndStillLoadsTheNextLevel) {
  rewardMeter* m = winLevel(4, 40.0f);
  ASSERT_NE(m, nullptr);
  m->NoThanksButton();
  EXPECT_FALSE(m->next->interactable);
  EXPECT_FALSE(m->multiplier->interactable);
  const eng::Ref<gameManager> old(gm());
  stepUntilReloaded(4 * kSecond);
  ASSERT_FALSE(old);
  EXPECT_EQ(state().level, 5);
  EXPECT_EQ(coins(), 0);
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
  m->object().find("MultiplierButton")->getComponent<eng::Button>()->press();
  EXPECT_TRUE(m->getReward);
  step(kSecond + kSecond / 2);
  EXPECT_EQ(coins(), 100);

  makeWorld();
  tunables().isUaBuild = true;
  openGame();
  gm()->characterPanel->setActive(true);
  eng::Object* shop = gm()->characterPanel->find("Sheet/CoinShopButton");
  ASSERT_NE(shop, nullptr);
  shop->getComponent<eng::Button>()->press();
  step(kSecond + kSecond / 2);
  EXPECT_EQ(coins(), tunables().shop_rv_coin_value);
}

}  // namespace
