// The libraries the program stands on, by name and version: what --version prints and
// what a bug report carries. Each module that wraps a library answers for its own.
#pragma once

#include <string>
#include <vector>

namespace eng {

struct LibraryVersion {
  std::string name;
  /// The version loaded at run time where the library can tell it, else the headers'.
  std::string version;
};

/// SQLite (the one loaded), fmt and GLM (the headers built against).
std::vector<LibraryVersion> platformLibraryVersions();

}  // namespace eng
