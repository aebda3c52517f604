// Lets game code load templates by resource path at run time ("Levels/Level-3").
#pragma once

#include "engine/content/library.h"

namespace game {

/// A world service holding the content library the scenes were installed from. The
/// library must outlive the world's scene loads (it already must for installScenes).
class ContentAccess {
 public:
  explicit ContentAccess(eng::ContentLibrary& library) : library_(library) {}
  eng::ContentLibrary& library() const { return library_; }

 private:
  eng::ContentLibrary& library_;
};

/// Adds a ContentAccess for `library` to `world` unless it has one.
void installContentAccess(eng::World& world, eng::ContentLibrary& library);

}  // namespace game
