// The command line of the bonecrux executable.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/preference_store.h"
#include "game/settings/Settings.h"

namespace app {

/// A --pref KEY=TYPE:VALUE override, applied to the preference store before start-up.
/// The value is parsed and checked against its type when the line is parsed, so every
/// override on a line is known to fit before any is written.
struct PrefOverride {
  std::string key;
  eng::PreferenceValue value;
};

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  /// Frames to run before exiting; -1 runs until the window closes.
  int frames = -1;
  std::string screenshotPath;
  std::string inputScriptPath;
  std::string dataDir;
  std::string reportPath;
  /// --export-reel: the animated WebP the last fling is written to at exit.
  std::string exportReelPath;
  std::optional<int> seed;
  std::vector<PrefOverride> prefs;
  /// Window size in pixels (portrait 9:16 by default).
  int width = 540;
  int height = 960;
  /// Bot: play until this many normal levels are won (0: no bot).
  int botLevels = 0;
  bool botWindowed = false;
  /// The bot takes rewarded-ad offers and watches them to the end.
  bool botAds = false;
  /// The bot takes an attack power on every level that offers one.
  bool botPowers = false;
  /// The bot buys and uses weapons.
  bool botWeapons = false;
  /// The bot gives up when one level has taken this many flings (0: never).
  int botFlingCap = 0;
  /// Start at this level (writes "level" before start-up).
  std::optional<int> level;
  bool mute = false;
  /// Developer mode: the debug keys and the developer overlay (DEV button, F1).
  bool dev = false;
  /// --setting NAME=VALUE, checked when parsed; in force for the run, never stored.
  std::vector<std::pair<game::Setting, float>> settings;
  /// --clock: the local date-time the run starts at (it runs on from there).
  std::optional<eng::LocalDateTime> clock;
  /// --fps: frames per second; a window is paced at this rate instead of the game's,
  /// and a run with a frame budget steps frames of 1/N seconds instead of 1/60.
  std::optional<int> frameRate;
  /// --size was given (otherwise the window opens at the size the player left it).
  bool sizeGiven = false;
  /// A tracking-consent answer to hand to the game once it runs (0 not determined,
  /// 1 restricted, 2 denied, 3 authorised); the desktop has no prompt of its own.
  std::optional<int> consent;
};

struct ParseResult {
  Options options;
  /// Empty when the line parsed; otherwise names the option and what it expects.
  std::string error;
};

ParseResult parseOptions(const std::vector<std::string>& args);
/// The --help text.
std::string usage();

}  // namespace app
