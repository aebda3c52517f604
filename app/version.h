// The game's version and the versions of the libraries under it: what --version prints,
// what the exit report carries and what a bug report should quote.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/library_versions.h"

namespace app {

/// The version the game was built as ("1.0.0").
const char* gameVersion();
/// Every library the executable links, in a fixed order.
std::vector<eng::LibraryVersion> libraryVersions();
/// "bonecrux 1.0.0" and one line per library, as --version prints it.
std::string versionText();

}  // namespace app
