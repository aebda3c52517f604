// Checking every document under a content root at once.
#pragma once

#include <string>

#include "engine/content/error.h"

namespace eng {

class World;
class ContentLibrary;

struct ContentCheckReport {
  /// Documents read (every .json file under the root).
  int documents = 0;
  /// Every distinct problem, in the order the files were read (sorted by path).
  ContentErrors errors;
};

/// Checks the document at `path` by its kind, appending every problem to `errors`:
/// a template or scene is compiled and instantiated into `world` (and destroyed again at
/// once), a scene list must name loadable scenes, and any other kind must have a
/// registered asset loader that accepts it.
void checkDocument(ContentLibrary& library, World& world, const std::string& path,
                   ContentErrors& errors);

/// Reads every .json document under the library's root and checks it by kind:
/// templates and scenes are compiled and instantiated into `world` (and destroyed
/// again at once), a scene list must name loadable scenes, and any other kind must
/// have a registered asset loader that accepts it.
ContentCheckReport checkAllContent(ContentLibrary& library, World& world);

}  // namespace eng
