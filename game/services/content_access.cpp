/*
 * Gives a world its content-library service; a repeat call keeps the first library.
 */
#include "game/services/content_access.h"

#include "engine/core/world.h"

namespace game {

void installContentAccess(eng::World& world, eng::ContentLibrary& library) {
  if (world.get<ContentAccess>() == nullptr) world.emplace<ContentAccess>(library);
}

}  // namespace game
