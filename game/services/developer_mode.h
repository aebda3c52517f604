// Developer mode: the debug keys (N next level, L complete, C erase saved progress, S
// x-ray shot, Space restyle the room) and the developer overlay with its DEV button
// work only in it. A world service, added when the world is built with it (the --dev
// option): a desktop always has a keyboard, and one stray key must not erase progress.
#pragma once

#include "engine/core/world.h"

namespace game {

struct DeveloperMode {};

/// The world was built in developer mode.
inline bool developerMode(const eng::World& world) {
  return world.get<DeveloperMode>() != nullptr;
}

}  // namespace game
