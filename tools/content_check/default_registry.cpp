// Used when no game registrations are linked: the content module's own asset type
// (Template) is built into every ContentLibrary, so there is nothing more to add here.
#include "tools/content_check/registry.h"

namespace content_check {

void registerAll(eng::ComponentRegistry&, eng::ContentLibrary&, eng::World&) {}

}  // namespace content_check
