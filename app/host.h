// The host: picks the headless or the windowed backends, has the game's world builder
// build the world on them, runs frames, takes the screenshot and writes the exit
// report. The rest of the game plugs in through GameHooks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "engine/core/world.h"

namespace eng {
class ContentLibrary;
class PreferenceStore;
class SdlWindow;
}  // namespace eng

namespace app {

/// What the game adds to a host beyond its world; both optional.
struct GameHooks {
  /// The game's part of the exit report.
  std::function<nlohmann::json(eng::World&)> report;
  /// Runs before every frame (bots drive the game from here). Return false to stop.
  std::function<bool(eng::World&)> beforeFrame;
};

class Host {
 public:
  explicit Host(Options options, GameHooks hooks = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  /// Sets everything up. False (with a message on stderr) when it cannot.
  bool init();
  /// After a failed init: the command line asked for something bad (an input script that
  /// does not read, a path the run may not write), rather than the machine failing.
  bool badInput() const { return badInput_; }
  /// Runs until the frame budget is spent or the window closes; returns the exit code.
  int run();

  eng::World& world() { return *world_; }
  /// The fixed real-time length of a headless frame.
  static constexpr float kHeadlessFrame = 1.0f / 60.0f;

  nlohmann::json report() const;
  /// Writes the report to `path`. False when any part of the write fails (the file
  /// cannot be created, the disk is full), with the reason in `error`.
  bool writeReport(const std::string& path, std::string* error = nullptr) const;

 private:
  void applyPrefOverrides(eng::PreferenceStore& prefs) const;
  /// The command line's setting overrides, and the window settings in an interactive run.
  void applySettings();
  void frame();
  /// Stores where the player moved the window once it has rested there (`settled`: now).
  void rememberWindowPlace(bool settled);
  void takeScreenshot();
  /// Writes the last fling's reel to --export-reel's path; false (said on stderr) when
  /// there is none or it cannot be drawn or written.
  bool exportReel();

  Options options_;
  GameHooks hooks_;
  std::unique_ptr<eng::SdlWindow> window_;
  std::unique_ptr<eng::World> world_;
  std::unique_ptr<eng::ContentLibrary> content_;
  eng::PreferenceStore* prefs_ = nullptr;
  int framesRun_ = 0;
  /// Window size last seen in an interactive run (the player's resizes are remembered).
  glm::ivec2 lastWindowSize_{0};
  /// The same for its place on the desktop, stored once it rests for kWindowRestFrames.
  static constexpr int kWindowRestFrames = 30;
  glm::ivec2 lastWindowPosition_{0};
  int movedAtFrame_ = 0;
  bool movePending_ = false;
  bool screenshotTaken_ = false;
  bool badInput_ = false;
};

}  // namespace app
