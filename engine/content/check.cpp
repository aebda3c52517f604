/*
 * Tests content by actually loading it: each document is parsed, then instantiated, installed or
 * handed to an asset loader according to its kind, and problems are gathered in a list. The full
 * check collects the paths under the library's root, checks them in sorted order, then tests what
 * the host asks for by name, and finally drops repeated errors.
 */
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
    // A world of its own keeps whatever the installation sets up out of the caller's world; it is
    // gone at the end of this branch.
    World scratch;
    installScenes(scratch, library, &errors, path);
  } else if (library.hasAssetKind(kind)) {
    // The loader gives its reason as plain text, so it is wrapped in an error placed at the
    // document's root (the empty pointer).
    std::string why;
    if (!library.loadAssetOfKind(kind, path, &why)) errors.push_back(doc->error("", why));
  } else {
    errors.push_back(
        doc->error("/kind", fmt::format("no loader knows documents of kind '{}'", kind)));
  }
}

namespace {

void checkRequired(ContentLibrary& library, World& world, const ContentRequirements& required,
                   ContentErrors& errors) {
  for (const ContentRequirements::Template& t : required.templates) {
    std::string file = t.path + ".json";
    std::string why;
    if (library.file(t.path, ".json", &why).empty()) {
      errors.push_back({file, "", 0, fmt::format("missing: the game loads it for {}", t.why)});
      continue;
    }
    // Its own problems are reported where it is checked as a document.
    ContentErrors ignored;
    auto tmpl = library.loadTemplate(t.path, &ignored);
    std::vector<Object*> roots;
    if (!tmpl || !tmpl->instantiateRoots(world, nullptr, &roots, &ignored) || roots.empty())
      continue;
    // Paths are looked up from the first root only, and each missing one gets its own error.
    for (const std::string& child : t.children)
      if (!roots.front()->find(child))
        errors.push_back(
            {file, "", 0,
             fmt::format("no object '{}', which the game looks up in it for {}", child, t.why)});
    for (Object* o : roots) world.destroyImmediate(o);
  }

  // `scenes` is a count while the message names an index: with scenes = 5 and four entries listed,
  // 4 < 5 reports that build index 4 is opened.
  if (required.scenes > 0) {
    const std::string listFile = std::string(kSceneListPath) + ".json";
    std::string why;
    if (library.file(kSceneListPath, ".json", &why).empty()) {
      errors.push_back(
          {listFile, "", 0,
           fmt::format("missing: the game opens scene {} of it", required.scenes - 1)});
    } else if (const Document* doc = library.document(kSceneListPath)) {
      // Only an array that is too short is reported here; a list without a `scenes` array is
      // passed over.
      auto scenes = doc->json.is_object() ? doc->json.find("scenes") : doc->json.end();
      if (scenes != doc->json.end() && scenes->is_array() &&
          scenes->size() < static_cast<size_t>(required.scenes))
        errors.push_back(
            doc->error("/scenes", fmt::format("{} scenes listed, but the game opens build index {}",
                                              scenes->size(), required.scenes - 1)));
    }
  }

  for (const auto& check : required.checks) check(library, world, errors);
}

}  // namespace

ContentCheckReport checkAllContent(ContentLibrary& library, World& world,
                                   const ContentRequirements& required) {
  ContentCheckReport report;
  std::vector<std::string> paths;
  // A failure to open or advance the walk lands in `ec` and ends the loop; paths gathered before
  // it are still checked.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(library.root(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    std::string rel = fs::relative(it->path(), library.root()).generic_string();
    // Paths are passed to the library without their extension, so the five characters of ".json"
    // come off: "Levels/a.json" becomes "Levels/a".
    paths.push_back(rel.substr(0, rel.size() - 5));
  }
  if (ec)
    report.errors.push_back({"", "", 0,
                             fmt::format("cannot read the content folder {}: {}",
                                         library.root().string(), ec.message())});
  // Directory iteration has no specified order; sorting keeps the report stable between runs and
  // machines.
  std::sort(paths.begin(), paths.end());

  ContentErrors all;
  for (const std::string& path : paths) {
    ++report.documents;
    checkDocument(library, world, path, all);
  }
  checkRequired(library, world, required, all);
  // Nested templates report their own errors again through every document that uses them.
  std::set<std::string> seen;
  // The text covers file, line, place and message, so errors merge only when all four agree. It is
  // built before the move empties the error, and the first occurrence keeps its position.
  for (ContentError& e : all)
    if (seen.insert(e.toString()).second) report.errors.push_back(std::move(e));
  return report;
}

}  // namespace eng
