// bonecrux: the game's executable.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/options.h"
#include "app/version.h"
#include "engine/platform/log.h"
#include "game/bot/bot.h"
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
  if (parsed.options.version) {
    std::fputs(app::versionText().c_str(), stdout);
    return 0;
  }
  app::GameHooks hooks;
  hooks.report = game::report;
  std::unique_ptr<bot::Bot> player;
  if (parsed.options.botLevels > 0) {
    // The bot's lines are the output; the game's log still goes to the report.
    eng::Log::get().setEcho(false);
    player = std::make_unique<bot::Bot>(parsed.options.botLevels);
    player->watchAds = parsed.options.botAds;
    player->usePowers = parsed.options.botPowers;
    player->useWeapons = parsed.options.botWeapons;
    player->flingCap = parsed.options.botFlingCap;
    hooks.beforeFrame = [&player](eng::World& w) { return player->tick(w); };
  }
  app::Host host(parsed.options, std::move(hooks));
  // Every bad input from the command line exits 2, as a bad option does.
  if (!host.init()) return host.badInput() ? 2 : 1;
  int code = host.run();
  if (player && !player->succeeded() && code == 0) code = 3;
  return code;
}
