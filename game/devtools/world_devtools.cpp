/*
 * Puts the developer overlay into a world as a service and registers the game's tab behind the
 * DevPanel interface, where the game looks it up. The inspector is added when the overlay could be
 * attached to a window.
 */
#include "game/devtools/world_devtools.h"

#include <typeindex>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/devtools/dev_overlay.h"
#include "engine/devtools/inspector.h"
#include "engine/input/sdl_window.h"
#include "game/devtools/game_tab.h"

namespace game {

namespace {

class OverlayDevtools : public WorldDevtools {
 public:
  OverlayDevtools(eng::SdlWindow* window, eng::SdlInputSource* source)
      : window_(window), source_(source) {}

  void install(eng::World& world, eng::ContentLibrary& content) override {
    auto* overlay = world.emplace<eng::DevOverlay>();
    if (window_ && source_ && overlay->attach(*window_, *source_)) {
      eng::Inspector& inspector = overlay->addInspector(world);
      eng::ContentLibrary* lib = &content;
      // The namer keeps a plain pointer to the content library, so the library must live as long
      // as the inspector.
      inspector.assetNamer = [lib](const void* asset, std::type_index) {
        return lib->assetPath(asset);
      };
    }
    // Added even when nothing was attached, and after the overlay, which the tab refers to.
    world.add<DevPanel>(std::make_unique<GameTab>(*overlay));
  }

 private:
  eng::SdlWindow* window_;
  eng::SdlInputSource* source_;
};

}  // namespace

std::unique_ptr<WorldDevtools> windowDevtools(eng::SdlWindow* window, eng::SdlInputSource* source) {
  return std::make_unique<OverlayDevtools>(window, source);
}

}  // namespace game
