// Scenes from content: the build list and one SceneBuilder per build index.
#pragma once

#include <string_view>

#include "engine/content/error.h"

namespace eng {

class World;
class ContentLibrary;

/// Resource path of the scene list: {"kind": "SceneList", "scenes": ["Scenes/Start", ...]},
/// where an entry's position is its build index.
inline constexpr std::string_view kSceneListPath = "Scenes/build";

/// Registers a SceneBuilder with `world` for every entry of the scene list. Every scene
/// is loaded and checked now; the builder of a scene with errors logs them and builds
/// nothing. `library` must outlive every scene load of `world`. False, with every
/// problem appended to `errors`, when the list or any scene has errors.
bool installScenes(World& world, ContentLibrary& library, ContentErrors* errors = nullptr,
                   std::string_view listPath = kSceneListPath);

}  // namespace eng
