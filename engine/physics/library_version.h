// The physics library's version, for --version and bug reports (Bullet's headers stay
// inside this folder).
#pragma once

#include "engine/platform/library_versions.h"

namespace eng {

/// Bullet, as built against (its version is a header constant).
LibraryVersion physicsLibraryVersion();

}  // namespace eng
