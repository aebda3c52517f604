// Lets game code load templates by resource path at run time ("Levels/Level-3").
#pragma once

#include <string>
#include <vector>

#include "engine/content/library.h"

namespace game {

/// A level the game could not play because its template did not load.
struct UnplayableLevel {
  int level = 0;
  /// The template's resource path ("Levels/Level-4").
  std::string path;
  /// The first content error, as "file:line: /pointer: message".
  std::string why;
};

/// A world service holding the content library the scenes were installed from. The
/// library must outlive the world's scene loads (it already must for installScenes).
class ContentAccess {
 public:
  explicit ContentAccess(eng::ContentLibrary& library) : library_(library) {}
  eng::ContentLibrary& library() const { return library_; }

  /// Records that `level` is skipped because the template at `path` did not load; the
  /// first time for each path, with a warning naming the file and what is wrong with it.
  void reportUnplayable(int level, const std::string& path, const eng::ContentErrors& errors);
  /// One entry per template that did not load, in the order they were met.
  const std::vector<UnplayableLevel>& unplayable() const { return unplayable_; }

 private:
  eng::ContentLibrary& library_;
  std::vector<UnplayableLevel> unplayable_;
};

/// Adds a ContentAccess for `library` to `world` unless it has one.
void installContentAccess(eng::World& world, eng::ContentLibrary& library);

}  // namespace game
