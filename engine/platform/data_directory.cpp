/*
 * Picks the directory for saved files from an override or the environment, then creates it.
 * resolveDataDirectory holds the order of preference and takes the variables as arguments, so its
 * result depends on its inputs alone; dataDirectory passes in the real ones and adds the last
 * fallback and the disk work.
 */
#include "engine/platform/data_directory.h"

#include <cstdlib>
#include <system_error>

#include "engine/platform/log.h"

namespace eng {

std::filesystem::path resolveDataDirectory(std::string_view appName, const char* overridePath,
                                           const char* xdgDataHome, const char* home) {
  // The override is used as given, without appName appended.
  if (overridePath != nullptr && overridePath[0] != '\0') return overridePath;
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    return std::filesystem::path(xdgDataHome) / appName;
  }
  if (home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / appName;
  }
  return {};
}

std::filesystem::path dataDirectory(std::string_view appName, const char* overridePath) {
  std::filesystem::path dir = resolveDataDirectory(
      appName, overridePath, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (dir.empty()) {
    // No home at all (a bare service environment): the working directory still works.
    dir = std::filesystem::path(".") / appName;
  }
  std::error_code ec;
  // With an error_code, a directory that already exists is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) logWarning("Data directory '{}' cannot be created ({})", dir.string(), ec.message());
  return dir;
}

}  // namespace eng
