/*
 * Gathers SQLite's run-time version string and the compile-time fmt and GLM macros into one list
 * of dotted versions, built anew on each call.
 */
#include "engine/platform/library_versions.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <glm/detail/setup.hpp>

namespace eng {

// An FMT_VERSION of 100201 splits into 10, 1002 % 100 = 2 and 1, giving "10.2.1".
std::vector<LibraryVersion> platformLibraryVersions() {
  // FMT_VERSION is major * 10000 + minor * 100 + patch.
  return {
      {"SQLite", sqlite3_libversion()},
      {"fmt",
       fmt::format("{}.{}.{}", FMT_VERSION / 10000, FMT_VERSION / 100 % 100, FMT_VERSION % 100)},
      {"GLM", fmt::format("{}.{}.{}", GLM_VERSION_MAJOR, GLM_VERSION_MINOR, GLM_VERSION_PATCH)},
  };
}

}  // namespace eng
