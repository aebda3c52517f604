/*
 * Reads a scene list document and gives the world a builder for each listed path, numbered by its
 * position in the array. Each scene's template is loaded at once so that its errors surface here,
 * and requested again when the builder runs. Errors gather in a local list, which decides the
 * result and is appended to the caller's list if there is one.
 */
#include "engine/content/scenes.h"

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace eng {

bool installScenes(World& world, ContentLibrary& library, ContentErrors* errors,
                   std::string_view listPath) {
  ContentErrors errs;
  const Document* doc = library.document(listPath, &errs);
  if (doc) {
    const nlohmann::json& j = doc->json;
    auto scenes = j.is_object() ? j.find("scenes") : j.end();
    if (doc->kind() != "SceneList") {
      errs.push_back(doc->error(
          "/kind", fmt::format("'{}' is a {}, expected a SceneList", listPath, doc->kind())));
    } else if (scenes == j.end() || !scenes->is_array()) {
      errs.push_back(doc->error("/scenes", "a scene list needs an array 'scenes'"));
    } else {
      for (size_t i = 0; i < scenes->size(); ++i) {
        std::string place = "/scenes/" + std::to_string(i);
        const nlohmann::json& e = (*scenes)[i];
        if (!e.is_string()) {
          errs.push_back(doc->error(place, "expected a scene path, found " + e.dump()));
          // The index is skipped, not reused, so later scenes keep their numbers.
          continue;
        }
        std::string path = e.get<std::string>();
        ContentErrors sceneErrs;
        if (!library.loadTemplate(path, &sceneErrs)) {
          errs.insert(errs.end(), sceneErrs.begin(), sceneErrs.end());
          errs.push_back(doc->error(place, fmt::format("scene '{}' cannot be loaded", path)));
        }
        size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Installed even when the load above failed, so a later build can succeed once the cache
        // is cleared and the content corrected. The library is captured by reference and must
        // outlive the builder.
        world.setSceneBuilder(static_cast<int>(i), name, [&library, path](World& w) {
          ContentErrors buildErrs;
          auto t = library.loadTemplate(path, &buildErrs);
          if (t) t->instantiateRoots(w, nullptr, nullptr, &buildErrs);
          for (const ContentError& err : buildErrs) logLine("{}", err.toString());
        });
      }
    }
  }
  if (errors) errors->insert(errors->end(), errs.begin(), errs.end());
  return errs.empty();
}

}  // namespace eng
