/*
 * Checks date arithmetic, the text form and the clocks built on LocalDateTime against known
 * values. The calendar tests turn dates into days or seconds since 1970 and compare; the clock
 * tests read now() and mostly compare in those seconds. Two of them depend on the process around
 * them: one sleeps for real time, and one changes the TZ variable and puts it back.
 */
#include "engine/platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(ClockTest, DayNumbersCountCalendarDays) {
  struct Case {
    LocalDateTime date;
    int64_t day;
  };
  // The 1 March dates show whether a leap day was counted: from 2024-01-01 to 2024-03-01 is 31 +
  // 29 = 60 days, 19723 to 19783, while 2100 has no leap day.
  const Case cases[] = {
      {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},  {{2000, 3, 1}, 11017}, {{2024, 1, 1}, 19723},
      {{2024, 3, 1}, 19783}, {{2023, 3, 1}, 19417}, {{2100, 3, 1}, 47541}, {{1, 1, 1}, -719162},
  };
  for (const Case& c : cases) EXPECT_EQ(c.date.dayNumber(), c.day) << c.date.text();
}

TEST(ClockTest, PlusSecondsCrossesDaysMonthsAndYears) {
  struct Case {
    LocalDateTime from;
    int64_t seconds;
    LocalDateTime to;
  };
  const Case cases[] = {
      {{2024, 2, 28, 23, 59, 59}, 1, {2024, 2, 29, 0, 0, 0}},
      {{2023, 2, 28, 12, 0, 0}, 86400, {2023, 3, 1, 12, 0, 0}},
      {{2026, 12, 31, 23, 0, 0}, 3600, {2027, 1, 1, 0, 0, 0}},
      {{2026, 1, 1, 0, 0, 0}, -1, {2025, 12, 31, 23, 59, 59}},
      {{2026, 3, 10, 8, 30, 0}, -86400 * 10, {2026, 2, 28, 8, 30, 0}},
      {{1970, 1, 1, 0, 0, 0}, -86401, {1969, 12, 30, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.from.plusSeconds(c.seconds), c.to) << c.from.text() << " + " << c.seconds;
    EXPECT_EQ(c.to.secondsSinceEpoch() - c.from.secondsSinceEpoch(), c.seconds);
  }
  EXPECT_EQ(LocalDateTime({2026, 5, 4, 10, 0, 0}).plusDays(-1), LocalDateTime({2026, 5, 3, 10}));
}

TEST(ClockTest, TextRoundTripsAndMalformedTextIsRefused) {
  LocalDateTime t{2026, 7, 9, 5, 4, 3};
  EXPECT_EQ(t.text(), "2026-07-09 05:04:03");
  EXPECT_EQ(LocalDateTime::parse(t.text()), t);
  EXPECT_EQ(LocalDateTime::parse("2024-02-29 23:59:59"), LocalDateTime({2024, 2, 29, 23, 59, 59}));
  // Parsing is strict about layout as well as ranges: a one-digit month, a T separator, a trailing
  // space, a sign and year 0 are refused, just like 29 February in a common year.
  for (const char* bad :
       {"", "2023-02-29 00:00:00", "2024-02-30 00:00:00", "2024-13-01 00:00:00",
        "2024-00-10 00:00:00", "2024-01-01 24:00:00", "2024-01-01 10:60:00", "2024-01-01 10:00:60",
        "2024-1-01 10:00:00", "2024-01-01T10:00:00", "2024-01-01 10:00:00 ", "+024-01-01 10:00:00",
        "0000-01-01 00:00:00", "2024-01-01"}) {
    EXPECT_FALSE(LocalDateTime::parse(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(ClockTest, WholeDaysBetweenTruncatesTwentyFourHourPeriods) {
  LocalDateTime start{2026, 3, 1, 18, 0, 0};
  struct Case {
    int64_t seconds;
    int64_t days;
  };
  // Rounding goes toward zero: 86399 s after 18:00 is already the next calendar day but counts 0,
  // and -86399 gives 0 too, not -1.
  for (Case c : {Case{0, 0}, Case{86399, 0}, Case{86400, 1}, Case{86400 * 7 - 1, 6},
                 Case{86400 * 7, 7}, Case{-86399, 0}, Case{-86400 * 2, -2}}) {
    EXPECT_EQ(wholeDaysBetween(start, start.plusSeconds(c.seconds)), c.days) << c.seconds;
  }
}

TEST(ClockTest, FixedClockShowsWhatItIsToldAndAdvances) {
  FixedClock clock({2026, 1, 31, 22, 0, 0});
  const Clock& asClock = clock;
  EXPECT_EQ(asClock.now(), LocalDateTime({2026, 1, 31, 22, 0, 0}));
  clock.advanceSeconds(7200);
  EXPECT_EQ(asClock.now(), LocalDateTime({2026, 2, 1, 0, 0, 0}));
  clock.advanceDays(28);
  EXPECT_EQ(asClock.now(), LocalDateTime({2026, 3, 1, 0, 0, 0}));
  clock.set({2030, 6, 15});
  EXPECT_EQ(asClock.now().dayNumber(), LocalDateTime({2030, 6, 15}).dayNumber());
}

TEST(ClockTest, SetClockStartsAtItsMomentAndRunsOn) {
  const LocalDateTime start{2026, 12, 31, 23, 59, 59};
  SetClock clock(start);
  const LocalDateTime first = clock.now();
  EXPECT_GE(first.secondsSinceEpoch(), start.secondsSinceEpoch());
  EXPECT_LE(first.secondsSinceEpoch() - start.secondsSinceEpoch(), 1);
  // Longer than one second, so the clock must have moved on by at least one. The upper bound of 3
  // leaves room for a slow machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const int64_t ran = clock.now().secondsSinceEpoch() - start.secondsSinceEpoch();
  EXPECT_GE(ran, 1);
  EXPECT_LE(ran, 3);
}

TEST(ClockTest, SystemClockReadsTheLocalZone) {
  const char* oldTz = std::getenv("TZ");
  // Copied because setenv may invalidate what getenv returned. After this, oldTz serves just to
  // tell a set variable from an unset one.
  std::string saved = oldTz ? oldTz : "";
  auto restore = [&] {
    if (oldTz) {
      setenv("TZ", saved.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  };
  setenv("TZ", "UTC0", 1);
  tzset();
  int64_t utc = SystemClock().now().secondsSinceEpoch();
  int64_t epoch = static_cast<int64_t>(std::time(nullptr));
  // A zone five and a half hours east shows a wall clock that far ahead.
  setenv("TZ", "XST-5:30", 1);
  tzset();
  int64_t east = SystemClock().now().secondsSinceEpoch();
  restore();
  EXPECT_NEAR(static_cast<double>(utc), static_cast<double>(epoch), 2.0);
  EXPECT_NEAR(static_cast<double>(east - utc), 5.5 * 3600, 2.0);
  LocalDateTime now = SystemClock().now();
  EXPECT_EQ(LocalDateTime::parse(now.text()), now);
}

}  // namespace
}  // namespace eng
