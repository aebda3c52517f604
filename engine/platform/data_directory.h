// Where the game keeps its files on the desktop.
#pragma once

#include <filesystem>
#include <string_view>

namespace eng {

/// The data directory without touching the disk: `overridePath` when it is not empty,
/// else `xdgDataHome`/`appName` when `xdgDataHome` is an absolute path (a relative or
/// empty value is ignored, as the XDG rules say), else `home`/.local/share/`appName`.
/// Null arguments count as unset. Empty when nothing is set at all.
std::filesystem::path resolveDataDirectory(std::string_view appName, const char* overridePath,
                                           const char* xdgDataHome, const char* home);

/// The data directory from $XDG_DATA_HOME and $HOME (or `overridePath`, from the command
/// line), created with its parents if missing; "./`appName`" when neither variable is set.
/// When it cannot be created the path is
/// still returned, with a warning; opening files in it then fails and is handled there.
std::filesystem::path dataDirectory(std::string_view appName = "bonecrux",
                                    const char* overridePath = nullptr);

}  // namespace eng
