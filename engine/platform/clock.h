// The local wall clock: today's date and time on this machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// A local calendar date and time of day, to the second, with no time zone attached.
/// Valid dates run from year 1 to 9999; fields are not checked on construction.
struct LocalDateTime {
  int year = 1970;
  int month = 1;  ///< 1 to 12
  int day = 1;    ///< 1 to 31
  int hour = 0;   ///< 0 to 23
  int minute = 0;
  int second = 0;

  /// Days since 1970-01-01 of this calendar date (negative before it); the difference of
  /// two day numbers is the count of calendar days between them.
  int64_t dayNumber() const;
  /// dayNumber() * 86400 plus the time of day: a count of local wall-clock seconds, so
  /// the difference of two is the elapsed time as the wall clock shows it.
  int64_t secondsSinceEpoch() const;
  /// The date-time `seconds` later (earlier when negative), across days, months and years.
  LocalDateTime plusSeconds(int64_t seconds) const;
  LocalDateTime plusDays(int64_t days) const { return plusSeconds(days * 86400); }
  /// From a count of local wall-clock seconds as given by secondsSinceEpoch().
  static LocalDateTime fromSecondsSinceEpoch(int64_t seconds);

  /// The text form "YYYY-MM-DD HH:MM:SS", which parse() reads back.
  std::string text() const;
  /// Reads the text form; nothing when it is malformed or names no real date or time.
  static std::optional<LocalDateTime> parse(std::string_view text);

  bool operator==(const LocalDateTime&) const = default;
};

/// Whole 24-hour periods from `from` to `to`, truncated toward zero (negative when `to`
/// is earlier). 23:59:59 of wall time is 0 days; a daylight-saving shift is not counted.
int64_t wholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to);

/// The source of the current local date-time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime now() const = 0;
};

/// The machine's clock in the machine's time zone.
class SystemClock : public Clock {
 public:
  LocalDateTime now() const override;
};

/// A clock set to `startsAt` when made, running on from there at the pace of the
/// machine's monotonic clock (a run "as if today were" that moment).
class SetClock : public Clock {
 public:
  explicit SetClock(LocalDateTime startsAt);
  LocalDateTime now() const override;

 private:
  LocalDateTime start_;
  int64_t startTicks_ = 0;  // steady-clock milliseconds at construction
};

/// A clock that shows what it is told: tests of anything that counts days.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDateTime time = {}) : time_(time) {}
  LocalDateTime now() const override { return time_; }
  void set(LocalDateTime time) { time_ = time; }
  void advanceSeconds(int64_t seconds) { time_ = time_.plusSeconds(seconds); }
  void advanceDays(int64_t days) { time_ = time_.plusDays(days); }

 private:
  LocalDateTime time_;
};

}  // namespace eng
