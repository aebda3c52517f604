/*
 * Stamps progression events and passes them to a subclass's write, holding back those that arrive
 * before initialize. An event that waited keeps the time it was added, not the time it was
 * written. The file writer here appends JSON lines; a write that fails is counted and not retried,
 * and only the first failure is logged.
 */
#include "engine/sdk/analytics.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/platform/log.h"

namespace eng {

namespace {

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Taken separately because strftime has no milliseconds; 9 ms past the second ends the text in
  // ".009Z".
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03d}Z", text, static_cast<int>(ms));
}

}  // namespace

const char* progressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  return "start";
}

void AnalyticsSdk::initialize() {
  if (initialized_) return;
  initialized_ = true;
  // Flushed in arrival order before initialize returns, so early events precede later ones.
  for (const AnalyticsEvent& e : early_) write(e);
  early_.clear();
}

void AnalyticsSdk::addProgressionEvent(ProgressionStatus status, const std::string& progression) {
  AnalyticsEvent e{status, progression, utcNow()};
  if (!initialized_) {
    early_.push_back(std::move(e));
    return;
  }
  write(e);
}

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

void JsonLinesAnalytics::write(const AnalyticsEvent& event) {
  nlohmann::json j;
  j["event"] = "progression";
  j["status"] = progressionStatusName(event.status);
  j["progression"] = event.progression;
  j["time"] = event.time;
  // Replace, never throw: a progression name is the game's, but the file must stay JSON.
  const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Opened per event so a crash or a kill loses at most the line being written.
  std::FILE* f = std::fopen(file_.c_str(), "ab");
  bool ok = f != nullptr;
  // Read straight after fopen, before later calls can change errno; used only when the open
  // failed.
  const int openErr = errno;
  if (ok) ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // fclose flushes buffered bytes, so a full disk may show up only here. It runs even after a
  // short fwrite, so the handle is released.
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok) {
    if (failedWrites_++ == 0)
      Log::get().warning(fmt::format("analytics: cannot write {}: {}", file_.string(),
                                     std::strerror(f == nullptr ? openErr : errno)));
  }
}

}  // namespace eng
