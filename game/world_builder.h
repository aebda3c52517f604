// The one place a game world is put together. The executable, the game tests, the bot
// and the tools all build their world here, so a test runs the world a player gets;
// only the backends differ (real ones in the window, headless twins everywhere else).
//
//   game::WorldBackends b;                  // every empty backend gets its headless twin
//   b.prefs = std::make_unique<eng::SqlitePreferenceStore>(path);
//   game::GameWorld gw = game::buildWorld(std::move(b));
//   if (!gw.ok()) ...;                      // the scenes could not be installed
//   gw.world->loadSceneNow(gw.firstScene);
#pragma once

#include <filesystem>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/clock.h"
#include "engine/platform/haptics.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/url_opener.h"
#include "engine/render/renderer.h"
#include "engine/sdk/sdk.h"

namespace game {

/// Developer tools bound to a window (an overlay with its own event filter). Lives in
/// a window-bound library, so headless targets never link it.
class WorldDevtools {
 public:
  virtual ~WorldDevtools() = default;
  /// Called once, after input is in the world and before the interface, so the tools
  /// see window events before the game does.
  virtual void install(eng::World& world, eng::ContentLibrary& content) = 0;
};

/// What a world runs on. Every backend left empty gets its headless twin: a memory
/// preference store, no input source (nothing pressed), the headless renderer, silent
/// audio, no vibration, a fixed clock, and a URL opener that only records.
struct WorldBackends {
  std::unique_ptr<eng::PreferenceStore> prefs;
  std::unique_ptr<eng::InputSource> input;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<eng::Audio> audio;
  std::unique_ptr<eng::Haptics> haptics;
  std::unique_ptr<eng::Clock> clock;
  std::unique_ptr<eng::UrlOpener> urlOpener;
  /// The mobile SDK stand-ins; empty ones get their local twins (recording analytics).
  eng::SdkBackends sdk;
  /// Optional; headless worlds have none. Installed only in developer mode.
  std::unique_ptr<WorldDevtools> devtools;
  /// The debug keys and the developer tools work (DeveloperMode, game/services/developer_mode.h).
  bool developerMode = false;
  /// The drawable size in pixels the renderer and the interface start with.
  eng::Vec2 drawableSize{1080.0f, 1920.0f};
  /// The content folder; empty for the game's own.
  std::filesystem::path contentRoot;
};

/// A built world and the content it reads. The world goes first when this is
/// destroyed: its objects still hold assets of the library.
struct GameWorld {
  std::unique_ptr<eng::ContentLibrary> content;
  std::unique_ptr<eng::World> world;
  /// The build index to open first; -1 when the scene list could not be installed
  /// (the content errors are in the log).
  int firstScene = -1;

  bool ok() const { return world != nullptr && firstScene >= 0; }
};

/// Builds a world: the services (saved progress, haptics, clock, URL opener), then the
/// systems in frame order (input, developer tools, interface, physics, tweens, audio,
/// renderer), then the game's types and scenes. No scene is loaded yet.
GameWorld buildWorld(WorldBackends backends);

}  // namespace game
