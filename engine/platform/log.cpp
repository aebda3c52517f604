#include "engine/platform/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace eng {

namespace {

// Past the limit the oldest tenth is dropped at once, so a long run pays for one
// large erase every thousand lines instead of a shift on every line.
constexpr size_t kMaxLines = 10000;
constexpr size_t kDropCount = kMaxLines / 10;

// The ad SDK's worker thread may log; the lock keeps two writers from tearing the
// history or interleaving an echoed line.
std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

Log& Log::get() {
  static Log log;
  return log;
}

void Log::line(std::string_view text) {
  add(false, text);
}

void Log::warning(std::string_view text) {
  add(true, text);
}

bool Log::contains(std::string_view text) const {
  std::lock_guard lock(logMutex());
  for (const LogLine& kept : lines_) {
    if (kept.text.find(text) != std::string::npos) return true;
  }
  return false;
}

void Log::add(bool warning, std::string_view text) {
  std::lock_guard lock(logMutex());
  if (lines_.size() >= kMaxLines) {
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kDropCount));
  }
  lines_.push_back(LogLine{warning, std::string(text)});
  if (echo_ || mirror_ >= 0) {
    std::string out = warning ? fmt::format("Warning: {}\n", text) : fmt::format("{}\n", text);
    if (echo_) std::fwrite(out.data(), 1, out.size(), stderr);
    // A short write (a full disk) loses the rest of this line only: nothing to do then.
    if (mirror_ >= 0) [[maybe_unused]]
      const ssize_t written = ::write(mirror_, out.data(), out.size());
  }
}

bool Log::mirrorTo(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::lock_guard lock(logMutex());
  if (mirror_ >= 0) ::close(mirror_);
  mirror_ = fd;
  return true;
}

}  // namespace eng
