// The builder's window-bound half: the developer overlay, its object inspector and the
// game's tab. Only targets with a window link it.
#pragma once

#include <memory>

#include "game/world_builder.h"

namespace eng {
class SdlInputSource;
class SdlWindow;
}  // namespace eng

namespace game {

/// The overlay on `window`, seeing the events of `source` (which goes into the world as
/// its input) before the game does. Both must outlive the world. With no window the
/// overlay is never attached: it draws nothing, but the game's tab still follows it.
std::unique_ptr<WorldDevtools> windowDevtools(eng::SdlWindow* window, eng::SdlInputSource* source);

}  // namespace game
