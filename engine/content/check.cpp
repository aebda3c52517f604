#include "engine/content/check.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/content/scenes.h"
#include "engine/content/template.h"
#include "engine/core/world.h"

namespace eng {

namespace fs = std::filesystem;

void checkDocument(ContentLibrary& library, World& world, const std::string& path,
                   ContentErrors& errors) {
  const Document* doc = library.document(path, &errors);
  if (!doc) return;
  std::string kind = doc->kind();
  if (kind == "Template" || kind == "Scene") {
    auto t = library.loadTemplate(path, &errors);
    std::vector<Object*> roots;
    if (t && t->instantiateRoots(world, nullptr, &roots, &errors))
      for (Object* o : roots) world.destroyImmediate(o);
  } else if (kind == "SceneList") {
    World scratch;
    installScenes(scratch, library, &errors, path);
  } else if (library.hasAssetKind(kind)) {
    std::string why;
    if (!library.loadAssetOfKind(kind, path, &why)) errors.push_back(doc->error("", why));
  } else {
    errors.push_back(
        doc->error("/kind", fmt::format("no loader knows documents of kind '{}'", kind)));
  }
}

ContentCheckReport checkAllContent(ContentLibrary& library, World& world) {
  ContentCheckReport report;
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(library.root(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    std::string rel = fs::relative(it->path(), library.root()).generic_string();
    paths.push_back(rel.substr(0, rel.size() - 5));
  }
  if (ec)
    report.errors.push_back({"", "", 0,
                             fmt::format("cannot read the content folder {}: {}",
                                         library.root().string(), ec.message())});
  std::sort(paths.begin(), paths.end());

  ContentErrors all;
  for (const std::string& path : paths) {
    ++report.documents;
    checkDocument(library, world, path, all);
  }
  // Nested templates report their own errors again through every document that uses them.
  std::set<std::string> seen;
  for (ContentError& e : all)
    if (seen.insert(e.toString()).second) report.errors.push_back(std::move(e));
  return report;
}

}  // namespace eng
