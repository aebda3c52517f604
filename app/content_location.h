// Where the game's content is. The build tree's executable reads the source tree's
// content, so an edit shows on the next run; an installed one looks in the XDG data
// directories ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS, with their standard
// defaults) for bonecrux/content, and last beside its own bin/ (../share/bonecrux/content),
// so a tree installed under any prefix runs where it lies.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct ContentLocation {
  /// Empty when no content was found.
  std::filesystem::path root;
  /// Every folder looked in, in order (for the error when none holds the content).
  std::vector<std::filesystem::path> searched;
};

/// `exe`: the running executable's path (in a build tree when CMake's CMakeFiles folder
/// lies beside it); `env`: reads an environment variable (nullptr when unset).
ContentLocation locateContent(const std::filesystem::path& exe, const char* (*env)(const char*));
/// The same for this process: /proc/self/exe and the real environment.
ContentLocation locateContent();

}  // namespace app
