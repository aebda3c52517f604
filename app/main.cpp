// bonecrux: the game's executable.
#include <cstdio>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/options.h"
#include "game/game.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::parseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "bonecrux: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(app::usage().c_str(), stdout);
    return 0;
  }
  app::GameHooks hooks;
  hooks.install = game::install;
  hooks.report = game::report;
  app::Host host(parsed.options, std::move(hooks));
  if (!host.init()) return 1;
  return host.run();
}
