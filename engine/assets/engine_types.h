// The glue between content and the engine modules: every engine component type, the
// asset loaders (materials, meshes, sprites, textures, surface materials, sounds) and
// the layer table.
//
//   eng::ContentLibrary content;
//   eng::registerEngineTypes(world, content);   // before loading any template
//
// Asset documents (JSON under the content root, by resource path):
//   Material       {"kind": "Material", "shader": "lit", "colors": {"_Color": "#RRGGBB"},
//                   "floats": {"_Outline": 1}, "renderQueue": 2000, "texture": "UI/x",
//                   "base": "1/Wall"}      base: start from another material's properties
//   Mesh           {"kind": "Mesh", "shape": "box", "size": [x, y, z], "color": "#.."}
//                  shapes: box (size), sphere (radius, segments, rings), capsule (radius,
//                  height, segments), cylinder (radius, height, segments, radiusTop),
//                  plane (size [w, d], cells), quad (size [w, h]), wedge (size: a ramp
//                  rising towards +x), or "mesh": another mesh's path;
//                  compound: {"kind": "Mesh", "parts": [{<shape or mesh>, "position",
//                  "rotation", "scale", "color", "submesh": n}, ...]} merged into one
//                  mesh, parts with the same submesh index drawn with one material.
//                  A path with no document names a built-in mesh ("Cube", "Sphere"...).
//   Sprite         a PNG file (path + ".png") or {"kind": "Sprite", "shape": "solid" |
//                  "roundedRect" | "circle" | "ring" | "gradient" | "star", "width",
//                  "height", "color", "radius" (a gradient's corners too), "thickness",
//                  "colorTop", "colorBottom", "points" and "inner" (a star's), "angle"},
//                  or "shape": "mesh" with "mesh" (a Mesh path), "rotation", "outline",
//                  "outlineWidth": a picture of the mesh (image_gen::meshPicture)
//   Texture        a PNG file, or {"kind": "Texture", "width", "height", "renderTarget",
//                  "color", "linearFilter"}
//   PhysicMaterial {"kind": "PhysicMaterial", "friction": 0.6, "bounciness": 0}
//   AudioClip      a WAV file (path + ".wav"), or a synthesised sound, see sound_synth.h
//   Layers         Settings/Layers.json, see LayerSettings below
// A loader's error names the file, line and JSON pointer of the fault.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/error.h"

namespace eng {

class World;
class ContentLibrary;
class ComponentRegistry;

/// Resource path of the layer table.
inline constexpr std::string_view kLayerSettingsPath = "Settings/Layers";

/// The layer table: {"kind": "Layers", "layers": {"0": "Default", "8": "Room", ...},
/// "ignoreCollisions": [["UI", "Room"], ["Skeleton", "*"], ...]} ("*" = every layer).
struct LayerSettings {
  /// Index 0..31 -> name; empty for unnamed layers.
  std::array<std::string, 32> names;
  /// Pairs of layer indices that never collide.
  std::vector<std::pair<int, int>> ignored;
};

/// Registers every engine component type, asset loader and the layer table:
/// registerEngineComponents + registerEngineAssets + applyLayerSettings. Problems with
/// the layer table go to the log.
void registerEngineTypes(World& world, ContentLibrary& content);

/// Every engine component type content may name (render, physics, puppet, ui, audio).
void registerEngineComponents(ComponentRegistry& registry);

/// The asset loaders listed above.
void registerEngineAssets(ContentLibrary& content);

/// Reads the layer table at `path`: names go to World::setLayerName, and, when the
/// world has a Physics system, the ignored pairs go to its collision matrix (every
/// other pair of named layers collides). False, with problems appended, when the
/// document is missing or malformed; the world is then left as it was.
bool applyLayerSettings(World& world, ContentLibrary& content, ContentErrors* errors = nullptr,
                        std::string_view path = kLayerSettingsPath);

}  // namespace eng
