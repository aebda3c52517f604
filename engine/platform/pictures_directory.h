// Where the user keeps pictures on the desktop, and file names of our own making in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

/// The pictures folder without touching the disk, first found of:
///  - `xdgPicturesDir` (the environment's XDG_PICTURES_DIR) when it is an absolute path
///    or starts with "$HOME/";
///  - the XDG_PICTURES_DIR line of `userDirs`, the text of a user-dirs.dirs file
///    (`XDG_PICTURES_DIR="$HOME/Pictures"`; a value that is neither "$HOME/..." nor an
///    absolute path, or is the home folder itself, the way that file says "none", is
///    skipped);
///  - `home`.
/// "$HOME" expands to `home`. Null arguments count as unset; empty when nothing is set.
std::filesystem::path resolvePicturesDirectory(const char* xdgPicturesDir,
                                               std::string_view userDirs, const char* home);

/// The same from $XDG_PICTURES_DIR, $XDG_CONFIG_HOME/user-dirs.dirs (else
/// ~/.config/user-dirs.dirs) and $HOME. Reads one small file; creates nothing.
std::filesystem::path picturesDirectory();

/// A file name made only of ASCII letters, digits, '-' and '_' from `stem` (every other
/// byte, '/', '.' and '\0' among them, becomes '-'; at most 80 of them; "file" when none
/// is left), then '.' and `extension` made safe the same way. Never a path: it cannot climb
/// out of, or name, a folder.
std::string safeFileName(std::string_view stem, std::string_view extension);

/// `dir`/safeFileName(stem, extension), or with "-2", "-3" ... after the stem when that
/// name is taken, so an earlier file is never replaced. Empty when 1000 are taken.
std::filesystem::path freshFileIn(const std::filesystem::path& dir, std::string_view stem,
                                  std::string_view extension);

}  // namespace eng
