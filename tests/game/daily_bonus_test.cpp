// The daily bonus ladder over the days after installation and the rating prompt, across
// level loads of the real scene on a clock the test sets.
#include <string>

#include "engine/platform/clock.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;
constexpr int kSecond = 60;  // frames
const eng::LocalDateTime kInstall{2026, 3, 1, 9, 30, 0};

class DailyBonus : public GameFixture {
 protected:
  void configure(game::WorldBackends& b) override {
    auto c = std::make_unique<eng::FixedClock>(kInstall);
    clock = c.get();
    b.clock = std::move(c);
    auto u = std::make_unique<eng::RecordingUrlOpener>();
    urls = u.get();
    b.urlOpener = std::move(u);
  }
  void reload() {
    gm()->restartGame();
    stepUntilReloaded();
  }
  eng::Object* panel() const { return gm()->dailyBonusPanel.get(); }
  eng::Object* slot(int i) const {
    return panel()->children()[1]->children()[static_cast<size_t>(i)];
  }
  bool highlighted(int i) const { return slot(i)->getComponent<eng::Image>()->enabled(); }
  bool claimed(int i) const { return slot(i)->children()[1]->activeSelf(); }
  eng::Button* button(eng::Object* from, const char* path) const {
    eng::Object* o = from->find(path);
    return o ? o->getComponent<eng::Button>() : nullptr;
  }
  // Claims with the panel's own button and lets the coins land.
  void claim() {
    eng::Button* b = button(panel(), "Claim");
    ASSERT_NE(b, nullptr);
    b->press();
    step(kSecond + kSecond / 2);
  }
  int coins() const { return gm()->COINS(); }

  eng::FixedClock* clock = nullptr;
  eng::RecordingUrlOpener* urls = nullptr;
};

TEST_F(DailyBonus, LadderFromInstallDayToTheEndOfTheWeek) {
  // Install day: the first load sets the reference a day back and counts day 0.
  openGame();
  EXPECT_FALSE(panel()->activeSelf());
  EXPECT_EQ(prefs->getInt("dayCount", -1), 0);
  EXPECT_EQ(prefs->getString("day", ""), kInstall.plusDays(-1).text());

  // The second load the same day is day 1: today's slot lit, nothing marked yet.
  clock->advanceSeconds(600);
  reload();
  ASSERT_TRUE(panel()->activeSelf());
  EXPECT_FALSE(prefs->hasKey("dailyBonus")) << "the day is marked when it is claimed";
  EXPECT_TRUE(highlighted(0));
  for (int i = 1; i < 7; ++i) EXPECT_FALSE(highlighted(i)) << i;
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(claimed(i)) << i;
  claim();
  EXPECT_EQ(coins(), 125);
  EXPECT_EQ(prefs->getInt("dailyBonus", -1), 1);
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(panel()->children()[static_cast<size_t>(i)]->activeSelf()) << i;
  EXPECT_FALSE(panel()->getComponent<eng::Image>()->enabled());
  EXPECT_TRUE(panel()->activeSelf());
  step(4 * kSecond);  // hidden 5 s after the claim
  EXPECT_FALSE(panel()->activeSelf());

  // Once a day only.
  reload();
  EXPECT_FALSE(panel()->activeSelf());

  // Back three days after install (day 4) with only day 1 claimed: day 4 lit, days 1 to
  // 3 marked (the skipped days are not paid), and the claim pays day 4's gift.
  clock->set(kInstall.plusDays(3));
  reload();
  ASSERT_TRUE(panel()->activeSelf());
  EXPECT_EQ(prefs->getInt("dayCount", -1), 4);
  EXPECT_TRUE(highlighted(3));
  for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_FALSE(highlighted(i)) << i;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(claimed(i), i < 3) << i;
  claim();
  EXPECT_EQ(coins(), 125 + 750);

  // Day 7 is the last; from day 8 on the panel never shows, claimed or not.
  clock->set(kInstall.plusDays(6));
  reload();
  ASSERT_TRUE(panel()->activeSelf());
  EXPECT_TRUE(highlighted(6));
  for (eng::LocalDateTime when : {kInstall.plusDays(7), kInstall.plusDays(30)}) {
    clock->set(when);
    reload();
    EXPECT_FALSE(panel()->activeSelf()) << when.text();
  }
}

TEST_F(DailyBonus, OnlyASuccessfulClaimPays) {
  openGame();
  reload();
  ASSERT_TRUE(panel()->activeSelf());
  gm()->giveDailyBonus("failed", "", 1);
  step(kSecond + kSecond / 2);
  EXPECT_EQ(coins(), 0);
  EXPECT_TRUE(panel()->children()[0]->activeSelf()) << "a failed claim hides nothing";
  EXPECT_TRUE(panel()->activeSelf());
  // The rewarded claim pays double; an empty status counts as success.
  gm()->giveDailyBonus("", "", 2);
  step(kSecond + kSecond / 2);
  EXPECT_EQ(coins(), 250);
}

TEST_F(DailyBonus, TheDoubledClaimPaysTwiceTheGiftInAUaBuild) {
  tunables().isUaBuild = true;
  openGame();
  reload();
  ASSERT_TRUE(panel()->activeSelf());
  button(panel(), "ClaimX2")->press();
  step(kSecond + kSecond / 2);
  EXPECT_EQ(coins(), 250);
  EXPECT_FALSE(panel()->children()[2]->activeSelf());
}

TEST_F(DailyBonus, NeverShownAfterTheWeekEvenIfNothingWasClaimed) {
  openGame();
  clock->set(kInstall.plusDays(8));  // day 9
  reload();
  EXPECT_FALSE(panel()->activeSelf());
  EXPECT_FALSE(prefs->hasKey("dailyBonus"));
}

TEST_F(DailyBonus, AnUnreadableReferenceStartsTheCountAgain) {
  prefs->setString("day", "last tuesday");
  openGame();
  EXPECT_FALSE(panel()->activeSelf());
  EXPECT_EQ(prefs->getString("day", ""), kInstall.plusDays(-1).text());
  reload();
  EXPECT_TRUE(panel()->activeSelf());
}

// The prompt counts loads and waits for a load with no competing panel.
TEST_F(DailyBonus, RatingPromptGivesWayToTheDailyBonusAndShowsAtTheNextLoad) {
  openGame();  // load 1 (install day: no daily bonus)
  for (int load = 2; load <= 4; ++load) {
    clock->set(kInstall.plusDays(load - 2));  // day load - 1: a daily panel on each
    reload();
    EXPECT_TRUE(panel()->activeSelf()) << load;
    claim();
    EXPECT_FALSE(gm()->ratingPanel->activeSelf()) << load;
  }
  EXPECT_EQ(prefs->getInt("sessionCount", -1), 4);
  // Load 5 would prompt, but the daily bonus is up: the count stays.
  clock->set(kInstall.plusDays(3));
  reload();
  EXPECT_TRUE(panel()->activeSelf());
  EXPECT_FALSE(gm()->ratingPanel->activeSelf());
  EXPECT_EQ(prefs->getInt("sessionCount", -1), 4);
  // Once that day is claimed, the next load has no daily bonus: the prompt shows and
  // counting restarts.
  claim();
  reload();
  EXPECT_FALSE(panel()->activeSelf());
  EXPECT_TRUE(gm()->ratingPanel->activeSelf());
  EXPECT_FALSE(prefs->hasKey("sessionCount"));

  // "Later" closes it; five loads on it asks again.
  button(gm()->ratingPanel.get(), "Card/Later")->press();
  EXPECT_FALSE(gm()->ratingPanel->activeSelf());
  for (int load = 1; load <= 5; ++load) {
    reload();
    EXPECT_EQ(gm()->ratingPanel->activeSelf(), load == 5) << load;
  }

  // Rating opens the store page once and the prompt never comes back.
  button(gm()->ratingPanel.get(), "Card/RateUs")->press();
  ASSERT_EQ(urls->opened().size(), 1u);
  EXPECT_EQ(urls->opened()[0].rfind("https://", 0), 0u);
  EXPECT_NE(urls->opened()[0].find("/store/apps/details?id=com.tallowfen.bonecrux"),
            std::string::npos);
  EXPECT_EQ(prefs->getInt("ratingGiven", -1), 0);
  EXPECT_FALSE(gm()->ratingPanel->activeSelf());
  for (int load = 1; load <= 6; ++load) {
    reload();
    EXPECT_FALSE(gm()->ratingPanel->activeSelf()) << load;
  }
}

}  // namespace
