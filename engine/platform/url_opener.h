// Opening a web page in the user's browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// True for an absolute http or https URL (scheme in any case) with a non-empty host and
/// no control characters or spaces anywhere. Everything else is refused by the openers.
bool isOpenableUrl(std::string_view url);

/// Opens URLs outside the game. Main thread only.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  /// Asks the system to open `url`. False, with a warning, when the URL is refused by
  /// isOpenableUrl() or the request could not be handed over; true does not mean a page
  /// was shown, only that the request left the game.
  virtual bool open(std::string_view url) = 0;
};

/// The desktop opener: runs `program url` (xdg-open by default, looked up on PATH) as a
/// child process with an argument vector, never through a shell, and does not wait for
/// it; the child is reaped in the background.
class DesktopUrlOpener : public UrlOpener {
 public:
  explicit DesktopUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool open(std::string_view url) override;

 private:
  std::string program_;
};

/// Records every request for tests. Accepts what the desktop opener accepts (and logs
/// the same refusal), opening nothing.
class RecordingUrlOpener : public UrlOpener {
 public:
  bool open(std::string_view url) override;
  /// Every URL asked for, refused ones included, oldest first.
  const std::vector<std::string>& requests() const { return requests_; }
  /// The URLs that were accepted, oldest first.
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> requests_;
  std::vector<std::string> opened_;
};

}  // namespace eng
