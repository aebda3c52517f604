// Nothing earned is lost to a kill: the level-complete and daily-bonus sequences played
// frame by frame on a SQLite store, with the store's files copied at every frame as a
// kill would leave them, each copy opened again and checked against what had been granted
// by then. A few copies are played on in a new world, as a relaunch would.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/sqlite_preference_store.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/rewards/rewardMeter.h"
#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game::gameManager;
constexpr int kSecond = 60;  // frames
const eng::LocalDateTime kInstall{2026, 3, 1, 9, 30, 0};

// What a store holds of the rewards.
struct Saved {
  int level = 0;
  int coins = 0;
  int claimedDay = 0;
  bool operator==(const Saved&) const = default;
};

std::string text(const Saved& s) {
  return "level " + std::to_string(s.level) + ", " + std::to_string(s.coins) + " coins, day " +
         std::to_string(s.claimedDay);
}

class RewardsKept : public GameFixture {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("bonecrux-kept-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    storeFile_ = dir_ / "live" / eng::kPreferenceFileName;
    fs::create_directories(storeFile_.parent_path());
    GameFixture::SetUp();
  }
  void TearDown() override {
    GameFixture::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void configure(game::WorldBackends& b) override {
    b.prefs = std::make_unique<eng::SqlitePreferenceStore>(storeFile_);
    b.clock = std::make_unique<eng::FixedClock>(kInstall);
  }

  // The store's files as a kill at this moment leaves them (committed writes are in the
  // file or its write-ahead log); the shared-memory index is rebuilt on open.
  fs::path snapshot(const std::string& name) {
    const fs::path to = dir_ / name;
    fs::create_directories(to);
    for (const char* suffix : {"", "-wal"}) {
      fs::path from = storeFile_;
      from += suffix;
      fs::path target = to / eng::kPreferenceFileName;
      target += suffix;
      if (fs::exists(from)) fs::copy_file(from, target, fs::copy_options::overwrite_existing);
    }
    return to / eng::kPreferenceFileName;
  }
  static Saved read(const fs::path& file) {
    eng::SqlitePreferenceStore store(file);
    return {store.getInt("level", 1), store.getInt("_coins", 0), store.getInt("dailyBonus", 0)};
  }
  // A kill now: what the store would hold at the next launch.
  Saved killNow() {
    const fs::path file = snapshot("kill");
    const Saved s = read(file);
    fs::remove_all(file.parent_path());
    return s;
  }
  // Opens a new world on a copy made by snapshot(), as a relaunch.
  void relaunch(const fs::path& copy) {
    storeFile_ = copy;
    makeWorld();
    openGame();
  }

  eng::Button* buttonAt(eng::Object* from, const char* path) const {
    eng::Object* o = from ? from->find(path) : nullptr;
    return o ? o->getComponent<eng::Button>() : nullptr;
  }
  game::rewardMeter* meter() const {
    eng::Object* o = gm()->levelCompletePanel->find("RewardMeter");
    return o && o->activeInHierarchy() ? o->getComponent<game::rewardMeter>() : nullptr;
  }

  fs::path dir_;
  fs::path storeFile_;
};

enum class Choice { Ad, Base, Decline };

// Won at level 4 with 30 coins saved; the meter's choice is taken by its button a
// second after it shows. At every frame from the win to the next level's first frames a
// kill keeps either the level as it was with its coins, or the next level with the coins
// it paid: never the level without the coins, never a part of them.
TEST_F(RewardsKept, AKillAtAnyFrameOfTheLevelEndKeepsTheLevelAndItsCoinsTogether) {
  for (const Choice choice : {Choice::Ad, Choice::Base, Choice::Decline}) {
    SCOPED_TRACE(static_cast<int>(choice));
    world.reset();
    content.reset();
    storeFile_ = dir_ / "live" / eng::kPreferenceFileName;
    fs::remove_all(storeFile_.parent_path());
    fs::create_directories(storeFile_.parent_path());
    makeWorld();
    tunables().isUaBuild = true;  // the ad's grant comes at the tap
    prefs->setInt("level", 4);
    prefs->setInt("_coins", 30);
    openGame();
    gm()->startGame();
    gm()->timer = 16.0f;  // base 20
    gm()->levelComplete(1.0f);
    const Saved before{4, 30, 0};
    std::optional<Saved> after;
    fs::path midFlight;
    int shownFrames = 0;
    int framesAfterReload = 0;
    eng::Ref<gameManager> scene(gm());
    for (int f = 0; f < 8 * kSecond; ++f) {
      step();
      const Saved now = killNow();
      if (!after) {
        ASSERT_EQ(now, before) << "frame " << f << ": " << text(now);
      } else {
        ASSERT_EQ(now, *after) << "frame " << f << ": " << text(now);
      }
      if (!scene) {
        if (++framesAfterReload > kSecond / 2) break;  // the next level's start-up too
        continue;
      }
      game::rewardMeter* m = meter();
      if (m == nullptr || after) continue;
      if (++shownFrames < kSecond) continue;
      const int shown = std::stoi(m->rewardText->text);
      eng::Object& o = m->object();
      if (choice == Choice::Ad) tap(screenCentre(*o.find("MultiplierButton")));
      if (choice == Choice::Base) tap(screenCentre(*o.find("noThanksButton")));
      if (choice == Choice::Decline) m->NoThanksButton();
      const int paid = choice == Choice::Ad ? shown : choice == Choice::Base ? 20 : 0;
      after = Saved{5, 30 + paid, 0};
      EXPECT_EQ(killNow(), *after) << "not saved at the choice";
      if (paid > 0) {
        step(3);  // the coins are flying
        EXPECT_NE(gm()->currencyText->text, std::to_string(after->coins));
        midFlight = snapshot("mid-flight");
      }
    }
    ASSERT_TRUE(after) << "the meter never showed";
    EXPECT_EQ(state().level, 5);
    EXPECT_EQ(gm()->COINS(), after->coins);
    if (!midFlight.empty()) {
      // Killed with the coins in the air: the next launch plays level 5 with all of them.
      relaunch(midFlight);
      EXPECT_EQ(state().level, 5);
      EXPECT_EQ(gm()->COINS(), after->coins);
      EXPECT_EQ(gm()->currencyText->text, std::to_string(after->coins));
    }
  }
}

// The second load of install day offers day 1. Left with the panel up, the gift is
// offered again at the next launch; once claimed, the coins and the claimed day are saved
// together at the tap, whatever moment of the flight a kill comes at, and the gift is
// never offered or paid again that day.
TEST_F(RewardsKept, TheDailyGiftIsKeptUntilClaimedAndPaidOnceAtTheClaim) {
  openGame();
  gm()->restartGame();
  stepUntilReloaded();
  ASSERT_TRUE(gm()->dailyBonusPanel->activeSelf());
  const fs::path panelUp = snapshot("panel-up");
  EXPECT_EQ(read(panelUp), (Saved{1, 0, 0}));

  // Quit with the panel up, relaunched the same day: offered again; claimed there.
  relaunch(panelUp);
  eng::Object* panel = gm()->dailyBonusPanel.get();
  ASSERT_TRUE(panel->activeSelf()) << "the unclaimed gift is not offered again";
  step(kSecond / 2);
  const Saved before{1, 0, 0};
  const Saved after{1, 125, 1};
  bool claimed = false;
  fs::path midFlight;
  for (int f = 0; f < 3 * kSecond; ++f) {
    if (!claimed && f == 10) {
      tap(screenCentre(*panel->find("Claim")));
      claimed = true;
      EXPECT_EQ(killNow(), after) << "not saved at the claim";
      step(2);
      midFlight = snapshot("mid-flight");
      EXPECT_NE(gm()->currencyText->text, "125") << "no coin left to fly";
    }
    step();
    const Saved now = killNow();
    EXPECT_EQ(now, claimed ? after : before) << "frame " << f << ": " << text(now);
  }
  // A second claim of the day (the doubled one granted late) pays nothing.
  gm()->giveDailyBonus("success", "", 2);
  step(2 * kSecond);
  EXPECT_EQ(gm()->COINS(), 125);

  // Killed mid-flight: the next launch has the coins and no panel.
  relaunch(midFlight);
  EXPECT_FALSE(gm()->dailyBonusPanel->activeSelf());
  EXPECT_EQ(gm()->COINS(), 125);
  EXPECT_EQ(gm()->currencyText->text, "125");
}

}  // namespace
