// The plain log: debug lines and warnings, nothing more. No behaviour depends on it.
// Lines go to stderr (unless muted) and are kept in memory for the exit report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace eng {

struct LogLine {
  bool warning = false;
  std::string text;
};

class Log {
 public:
  /// The process-wide log.
  static Log& get();

  void line(std::string_view text);
  void warning(std::string_view text);

  /// Every line so far, oldest first (bounded; the oldest are dropped past the limit).
  const std::vector<LogLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  /// Stops echoing to stderr (tests, bots); lines are still kept.
  void setEcho(bool echo) { echo_ = echo; }
  /// True when some kept line contains `text`.
  bool contains(std::string_view text) const;
  /// Also appends every later line to the file at `path`, each with one write as it is
  /// logged, so a killed process leaves every line it logged. False (and no file) when
  /// it cannot be opened.
  bool mirrorTo(const std::string& path);

 private:
  void add(bool warning, std::string_view text);
  std::vector<LogLine> lines_;
  bool echo_ = true;
  int mirror_ = -1;
};

template <class... Args>
void logLine(fmt::format_string<Args...> f, Args&&... args) {
  Log::get().line(fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void logWarning(fmt::format_string<Args...> f, Args&&... args) {
  Log::get().warning(fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace eng
