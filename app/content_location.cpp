#include "app/content_location.h"

#include <cstdlib>
#include <sstream>

#include "engine/content/library.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// A folder holds the content when it has the scene list the game starts from.
bool holdsContent(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "Scenes" / "build.json", ec);
}

// CMake keeps a CMakeFiles folder beside every target it builds; an install never has one.
bool inBuildTree(const fs::path& exe) {
  std::error_code ec;
  return !exe.empty() && fs::is_directory(exe.parent_path() / "CMakeFiles", ec);
}

}  // namespace

ContentLocation locateContent(const fs::path& exe, const char* (*env)(const char*)) {
  ContentLocation out;
  if (inBuildTree(exe)) {
    out.searched.push_back(eng::ContentLibrary::defaultRoot());
    if (holdsContent(out.searched.back())) out.root = out.searched.back();
    return out;
  }
  std::vector<fs::path> bases;
  const char* dataHome = env("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome == '/') {
    bases.emplace_back(dataHome);
  } else if (const char* home = env("HOME"); home != nullptr && *home == '/') {
    bases.push_back(fs::path(home) / ".local" / "share");
  }
  // A relative entry would depend on the folder the game was started from: the XDG base
  // directory rules say to ignore it, and so do we.
  const char* dataDirs = env("XDG_DATA_DIRS");
  std::stringstream dirs(dataDirs != nullptr && *dataDirs != '\0' ? dataDirs
                                                                  : "/usr/local/share:/usr/share");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && d.front() == '/') bases.emplace_back(d);
  bases.push_back(exe.parent_path().parent_path() / "share");
  for (const fs::path& base : bases) {
    out.searched.push_back(base / "bonecrux" / "content");
    if (holdsContent(out.searched.back())) {
      out.root = out.searched.back();
      return out;
    }
  }
  return out;
}

ContentLocation locateContent() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return locateContent(ec ? fs::path() : exe,
                       [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace app
