// The analytics SDK as the game sees it: initialisation and progression events.
//
// JsonLinesAnalytics appends every event as one JSON object on its own line of a file
// (the desktop build keeps it in the data directory); RecordingAnalytics keeps them in
// memory for tests. Both write only after initialize, as the mobile SDKs do; an event
// before it is kept and written once initialize runs. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace eng {

enum class ProgressionStatus { Start, Complete, Fail };

/// "start", "complete", "fail".
const char* progressionStatusName(ProgressionStatus status);

struct AnalyticsEvent {
  ProgressionStatus status = ProgressionStatus::Start;
  std::string progression;
  /// When the game sent it: UTC, "2026-03-01T09:30:05.250Z" (the machine's own clock,
  /// never the game's, so a file appended to over many runs reads in order).
  std::string time;
};

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  /// Safe to call again; later calls change nothing.
  void initialize();
  bool initialized() const { return initialized_; }
  void addProgressionEvent(ProgressionStatus status, const std::string& progression);

 protected:
  virtual void write(const AnalyticsEvent& event) = 0;

 private:
  bool initialized_ = false;
  std::vector<AnalyticsEvent> early_;
};

class RecordingAnalytics : public AnalyticsSdk {
 public:
  const std::vector<AnalyticsEvent>& events() const { return events_; }

 protected:
  void write(const AnalyticsEvent& event) override { events_.push_back(event); }

 private:
  std::vector<AnalyticsEvent> events_;
};

/// {"event":"progression","status":"complete","progression":"Level_07",
///  "time":"2026-03-01T09:30:05.250Z"}
class JsonLinesAnalytics : public AnalyticsSdk {
 public:
  explicit JsonLinesAnalytics(std::filesystem::path file);
  const std::filesystem::path& file() const { return file_; }
  /// Lines that could not be written (a full disk, a read-only directory); each failure
  /// is logged once with the reason, and play goes on.
  int failedWrites() const { return failedWrites_; }

 protected:
  void write(const AnalyticsEvent& event) override;

 private:
  std::filesystem::path file_;
  int failedWrites_ = 0;
};

}  // namespace eng
