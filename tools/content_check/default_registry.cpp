// Used when no game registrations are linked: the checker then knows the engine's own
// component types, asset loaders and layer table.
#include "engine/assets/engine_types.h"
#include "tools/content_check/registry.h"

namespace content_check {

void registerAll(eng::ComponentRegistry&, eng::ContentLibrary& library, eng::World& world) {
  eng::registerEngineTypes(world, library);
}

}  // namespace content_check
