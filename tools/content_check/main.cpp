// content_check [root]: checks every document under the content folder (the
// repository's content/ by default) and prints every problem as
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
#include "game/world_builder.h"

int main(int argc, char** argv) {
  if (argc > 2 ||
      (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h"))) {
    fmt::print(stderr, "usage: content_check [content-root]\n");
    return 2;
  }
  std::filesystem::path root =
      argc == 2 ? std::filesystem::path(argv[1]) : eng::ContentLibrary::defaultRoot();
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
  eng::ContentCheckReport report = eng::checkAllContent(*built.content, *built.world);
  for (const eng::ContentError& e : report.errors) fmt::print("{}\n", e.toString());
  fmt::print("content_check: {} documents, {} problems\n", report.documents, report.errors.size());
  return report.errors.empty() ? 0 : 1;
}
