/*
 * Converts calendar date-times to and from a plain count of seconds, so arithmetic happens on one
 * integer and the carry across days, months and years comes from converting back. plusSeconds
 * makes that round trip, and SetClock uses it to move its start moment on by the elapsed steady
 * time. text and parse work on the fields directly, and only parse checks them. No time zone
 * enters the count; SystemClock alone applies the machine's zone.
 */
#include "engine/platform/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace eng {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t floorDiv(int64_t a, int64_t b) {
  // C++ division truncates toward zero, so one is taken off when the division is inexact and the
  // signs differ: -1 / 86400 is 0, but the result here is -1.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

int64_t LocalDateTime::dayNumber() const {
  using namespace std::chrono;
  year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                      std::chrono::day(static_cast<unsigned>(day))};
  return sys_days(date).time_since_epoch().count();
}

int64_t LocalDateTime::secondsSinceEpoch() const {
  return dayNumber() * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalDateTime::fromSecondsSinceEpoch(int64_t seconds) {
  using namespace std::chrono;
  int64_t days = floorDiv(seconds, kSecondsPerDay);
  // The floored day keeps this within 0 to 86399 even before 1970: for -1, days is -1 and rest is
  // 86399, which reads as 1969-12-31 23:59:59.
  int64_t rest = seconds - days * kSecondsPerDay;
  year_month_day date{sys_days(std::chrono::days(days))};
  LocalDateTime out;
  out.year = static_cast<int>(date.year());
  out.month = static_cast<int>(static_cast<unsigned>(date.month()));
  out.day = static_cast<int>(static_cast<unsigned>(date.day()));
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

LocalDateTime LocalDateTime::plusSeconds(int64_t seconds) const {
  return fromSecondsSinceEpoch(secondsSinceEpoch() + seconds);
}

std::string LocalDateTime::text() const {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

std::optional<LocalDateTime> LocalDateTime::parse(std::string_view text) {
  // Exactly "YYYY-MM-DD HH:MM:SS": fixed widths keep a stray sign or space from passing.
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  // Relies on the shape check above: each character read here is a digit, and four at most cannot
  // overflow an int.
  auto number = [&](size_t at, size_t width) {
    int v = 0;
    for (size_t i = at; i < at + width; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  LocalDateTime out{number(0, 4),  number(5, 2),  number(8, 2),
                    number(11, 2), number(14, 2), number(17, 2)};
  std::chrono::year_month_day date{std::chrono::year(out.year),
                                   std::chrono::month(static_cast<unsigned>(out.month)),
                                   std::chrono::day(static_cast<unsigned>(out.day))};
  // Digits carry no sign, so the time fields need only upper bounds. date.ok() rejects month 0,
  // day 0 and dates such as 2023-02-29, but accepts year 0, hence the separate test.
  if (out.year < 1 || !date.ok() || out.hour > 23 || out.minute > 59 || out.second > 59) {
    return std::nullopt;
  }
  return out;
}

int64_t wholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to) {
  return (to.secondsSinceEpoch() - from.secondsSinceEpoch()) / kSecondsPerDay;
}

LocalDateTime SystemClock::now() const {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // A leap second (tm_sec 60) is folded into the minute's last second.
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

}  // namespace eng

namespace eng {

namespace {

int64_t steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SetClock::SetClock(LocalDateTime startsAt) : start_(startsAt), startTicks_(steadyMilliseconds()) {}

LocalDateTime SetClock::now() const {
  // Each call measures from the fixed start, so the dropped fraction (1999 ms counts as 1 second)
  // never adds up over calls.
  return start_.plusSeconds((steadyMilliseconds() - startTicks_) / 1000);
}

}  // namespace eng
