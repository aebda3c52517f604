// Checking every document under a content root at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/content/error.h"

namespace eng {

class World;
class ContentLibrary;

/// What the host loads by name, beyond what documents name themselves: content can load
/// cleanly and still lack a template the host instantiates by a computed path, or an
/// object it looks up inside one.
struct ContentRequirements {
  struct Template {
    /// Resource path the host instantiates ("Levels/Level-4").
    std::string path;
    /// When the host asks for it, for the message ("level 4").
    std::string why;
    /// Object paths the host looks up inside it ("room/wall-Left").
    std::vector<std::string> children;
  };
  std::vector<Template> templates;
  /// The scene list must have at least this many scenes: one past the highest build
  /// index the host opens. 0 when it opens none.
  int scenes = 0;
  /// Further checks of the host's own, run once everything else is checked.
  std::vector<std::function<void(ContentLibrary&, World&, ContentErrors&)>> checks;
};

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
/// have a registered asset loader that accepts it. Then everything `required` names must
/// be there: each template with each of its objects, and the scenes of the scene list.
ContentCheckReport checkAllContent(ContentLibrary& library, World& world,
                                   const ContentRequirements& required = {});

}  // namespace eng
