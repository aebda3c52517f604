/*
 * Turns Bullet's integer version into dotted text.
 */
#include "engine/physics/library_version.h"

#include <fmt/format.h>

#include "engine/physics/internal.h"

namespace eng {

LibraryVersion physicsLibraryVersion() {
  // 324 is 3.24.
  const int v = btGetVersion();
  // Padding to two digits keeps 305 as 3.05.
  return {"Bullet Physics", fmt::format("{}.{:02}", v / 100, v % 100)};
}

}  // namespace eng
