/*
 * Decides whether a URL may leave the process and hands accepted ones to an external program. Both
 * openers ask isOpenableUrl() and end in refuse() when it says no, so the recording one accepts
 * the same URLs as the one that spawns a child.
 */
#include "engine/platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/platform/log.h"

extern char** environ;

namespace eng {

namespace {

// Only text is folded to lower case, so prefix must be passed in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The URL is shown in the refusal, so a control character must not reach the log raw.
std::string printable(std::string_view url) {
  std::string out;
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? fmt::format("\\x{:02x}", u) : std::string(1, c);
  }
  return out;
}

bool refuse(std::string_view url) {
  logWarning("Refusing to open URL '{}': only http and https URLs with a host are opened",
             printable(url));
  return false;
}

}  // namespace

bool isOpenableUrl(std::string_view url) {
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  std::string_view rest;
  if (startsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else if (startsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (!host.empty() && host.front() == '[') {
    // A bracketed IPv6 host contains colons itself, so it must be handled before the port is cut
    // off.
    size_t close = host.find(']');
    return close != std::string_view::npos && close > 1;
  }
  host = host.substr(0, host.find(':'));
  return !host.empty();
}

bool DesktopUrlOpener::open(std::string_view url) {
  if (!isOpenableUrl(url)) return refuse(url);
  // argv needs writable, null-terminated strings, which a string_view does not promise.
  std::string urlCopy(url);
  char* argv[] = {program_.data(), urlCopy.data(), nullptr};
  pid_t pid = 0;
  // The spawn call returns its error number directly, so errno is not consulted here.
  int error = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    logWarning("Unable to open URL '{}': cannot run {} ({})", urlCopy, program_,
               std::strerror(error));
    return false;
  }
  logLine("Opening URL {}", urlCopy);
  // The opener may run as long as the browser it starts; a waiting thread reaps it
  // whenever it ends, so the game neither blocks nor collects zombies.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool RecordingUrlOpener::open(std::string_view url) {
  // Recorded before the check, so refused requests are listed too.
  requests_.emplace_back(url);
  if (!isOpenableUrl(url)) return refuse(url);
  opened_.emplace_back(url);
  return true;
}

}  // namespace eng
