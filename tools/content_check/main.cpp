// content_check [--documents-only] [root]: checks every document under the content
// folder (the repository's content/ by default) and everything the game loads by name,
// and prints every problem as
//   file:line: /json/pointer: message
// Exit status 0 when there is none, 1 when there are problems, 2 on bad usage.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "engine/content/check.h"
#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/game.h"
#include "game/world_builder.h"

int main(int argc, char** argv) {
  bool documentsOnly = false;
  std::filesystem::path root = eng::ContentLibrary::defaultRoot();
  int roots = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--documents-only") {
      documentsOnly = true;
    } else if (a == "--help" || a == "-h" || a.starts_with("-") || ++roots > 1) {
      fmt::print(stderr,
                 "usage: content_check [--documents-only] [content-root]\n"
                 "  --documents-only  check the documents alone, not what the game loads by "
                 "name\n");
      return 2;
    } else {
      root = a;
    }
  }
  if (!std::filesystem::is_directory(root)) {
    fmt::print(stderr, "content_check: '{}' is not a folder\n", root.string());
    return 2;
  }
  // Components may log as they wake up in the throwaway world; keep the report readable.
  eng::Log::get().setEcho(false);
  // The game's own world on headless backends: every type the game knows, and the
  // services its components look for as they wake up.
  game::WorldBackends backends;
  backends.contentRoot = root;
  game::GameWorld built = game::buildWorld(std::move(backends));
  // What the game asks for by name (the level templates by the level rules, the game
  // scene, the roster) must be there too, or the content loads and still cannot be played.
  eng::ContentCheckReport report =
      eng::checkAllContent(*built.content, *built.world,
                           documentsOnly ? eng::ContentRequirements{} : game::requiredContent());
  for (const eng::ContentError& e : report.errors) fmt::print("{}\n", e.toString());
  fmt::print("content_check: {} documents, {} problems\n", report.documents, report.errors.size());
  return report.errors.empty() ? 0 : 1;
}
