#include "engine/platform/pictures_directory.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace eng {

namespace {

// "$HOME/x" with the home folder put in, an absolute path as it is; nothing otherwise
// (a relative folder would depend on where the game was started from).
std::optional<std::filesystem::path> expandFolder(std::string_view value, const char* home) {
  const bool hasHome = home != nullptr && home[0] == '/';
  if (value.starts_with("$HOME")) {
    std::string_view rest = value.substr(5);
    if (!hasHome || (!rest.empty() && rest.front() != '/')) return std::nullopt;
    std::filesystem::path expanded = std::filesystem::path(home);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // "$HOME/" alone is how user-dirs.dirs says the folder is switched off.
    if (rest.empty()) return std::nullopt;
    return expanded / rest;
  }
  if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
  return std::nullopt;
}

// The XDG_PICTURES_DIR value of a user-dirs.dirs text, unquoted (\" and \\ taken as the
// characters they escape); the last such line counts, as it would in a shell.
std::optional<std::string> userDirsValue(std::string_view text) {
  std::optional<std::string> found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (closed) found = std::move(value);
  }
  return found;
}

std::string safePiece(std::string_view text, size_t limit) {
  std::string out;
  for (const char c : text) {
    if (out.size() >= limit) break;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    out += plain ? c : '-';
  }
  return out;
}

}  // namespace

std::filesystem::path resolvePicturesDirectory(const char* xdgPicturesDir,
                                               std::string_view userDirs, const char* home) {
  if (xdgPicturesDir != nullptr)
    if (auto dir = expandFolder(xdgPicturesDir, home)) return *dir;
  if (auto value = userDirsValue(userDirs))
    if (auto dir = expandFolder(*value, home)) return *dir;
  if (home != nullptr && home[0] != '\0') return home;
  return {};
}

std::filesystem::path picturesDirectory() {
  const char* home = std::getenv("HOME");
  std::filesystem::path config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c != nullptr && c[0] == '/')
    config = c;
  else if (home != nullptr && home[0] == '/')
    config = std::filesystem::path(home) / ".config";
  std::string userDirs;
  if (!config.empty()) {
    std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
    // The file is a few lines; a huge one is not a user-dirs file.
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      userDirs = text.str().substr(0, 64 * 1024);
    }
  }
  return resolvePicturesDirectory(std::getenv("XDG_PICTURES_DIR"), userDirs, home);
}

std::string safeFileName(std::string_view stem, std::string_view extension) {
  std::string name = safePiece(stem, 80);
  if (name.empty()) name = "file";
  const std::string ext = safePiece(extension, 16);
  if (!ext.empty()) name += "." + ext;
  return name;
}

std::filesystem::path freshFileIn(const std::filesystem::path& dir, std::string_view stem,
                                  std::string_view extension) {
  const std::string base = safePiece(stem, 80);
  for (int n = 1; n <= 1000; ++n) {
    const std::string name =
        safeFileName(n == 1 ? base : base + "-" + std::to_string(n), extension);
    std::error_code ec;
    const std::filesystem::path candidate = dir / name;
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  }
  return {};
}

}  // namespace eng
