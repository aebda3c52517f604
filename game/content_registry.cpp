// The content checker's view of the game: every type the game's documents may name.
#include "game/game.h"
#include "tools/content_check/registry.h"

namespace content_check {

void registerAll(eng::ComponentRegistry&, eng::ContentLibrary& library, eng::World& world) {
  game::registerTypes(world, library);
}

}  // namespace content_check
