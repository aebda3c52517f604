// Materials: a shader id plus named colour and float properties and a texture.
//
// Materials are shared assets (std::shared_ptr<Material>): every renderer that
// holds the same material changes when it changes. A renderer can take its own
// copy (MeshRenderer::material()), named "<name> (Instance)".
//
// Shader ids the renderers know:
//   "lit"         opaque, flat-lit by the directional light, ambient and fog.
//                 _Color (tint), _EmissionColor, _Outline (outline width, 0 = none,
//                 about 1 = a thin rim) with _OutlineColor, and a palette mode:
//                 with _Palette = 1 the vertex colour's r, g, b weigh _Color1,
//                 _Color2, _Color3 (so three skin colours live on one mesh).
//   "unlit"       opaque, _Color times vertex colour times texture, no light or fog.
//   "transparent" lit, alpha blended, no depth write (fading things).
//   "xray"        see-through glow: additive, no depth write, brighter where the
//                 surface turns away from the eye. _Color, _RimColor, _RimPower.
//   "particle"    alpha blended, camera-facing quads with a soft round spot unless
//                 a texture is set. _Color.
//   "particleAdditive"  the same, added onto the picture (fire, sparks, glow).
// A material with an unknown shader id draws as "lit" and says so once in the log.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw2d.h"

namespace eng {

enum class BlendMode { Opaque, Alpha, Additive };

/// What a shader id means to the renderers.
struct ShaderInfo {
  const char* id;
  BlendMode blend;
  bool depthWrite;
  /// Default draw order: 2000 opaque, 3000 transparent (lower draws first).
  int renderQueue;
  bool lit;
  /// Properties with their defaults: hasProperty() is true for these.
  std::vector<std::pair<const char*, Color>> colors;
  std::vector<std::pair<const char*, float>> floats;
};

/// nullptr for an unknown id.
const ShaderInfo* findShader(std::string_view id);
/// Every known shader id.
std::vector<std::string> shaderIds();

class Material {
 public:
  explicit Material(std::string name = "Material", std::string shader = "lit");

  std::string name;
  /// Texture multiplied into the colour; null = none. "_MainTex" names it.
  std::shared_ptr<Texture> mainTexture;
  /// Draw order override; -1 takes the shader's.
  int renderQueue = -1;

  const std::string& shader() const { return shader_; }
  /// Takes another look; properties already set are kept.
  void setShader(std::string id);
  /// The shader's description (lit's for an unknown id).
  const ShaderInfo& shaderInfo() const;
  int effectiveRenderQueue() const;
  bool transparent() const { return shaderInfo().blend != BlendMode::Opaque; }

  /// Colour property by name ("_Color", "_Color1", ...).
  void setColor(std::string_view property, Color c);
  /// The value set, else the shader's default, else transparent black.
  Color getColor(std::string_view property) const;
  /// Shortcuts for "_Color".
  Color color() const { return getColor("_Color"); }
  void setColor(Color c) { setColor("_Color", c); }

  void setFloat(std::string_view property, float v);
  /// The value set, else the shader's default, else 0.
  float getFloat(std::string_view property) const;

  /// True for a property set on this material or declared by its shader
  /// ("_MainTex" always exists).
  bool hasProperty(std::string_view property) const;

  /// Takes every property of `other` (colours, floats, texture, render queue), keeping
  /// this material's name and shader; properties `other` lacks are kept.
  void copyPropertiesFromMaterial(const Material& other);
  /// An independent copy named "<name> (Instance)".
  std::shared_ptr<Material> instantiate() const;

  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  /// Bumped by every change.
  uint64_t version() const { return version_; }

 private:
  std::string shader_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  uint64_t version_ = 1;
};

/// Materials by name, shared. Thread-safe.
class MaterialRegistry {
 public:
  /// The process-wide registry.
  static MaterialRegistry& global();

  /// Adds or replaces under `name`.
  void add(const std::string& name, std::shared_ptr<Material> material);
  /// nullptr when the name is unknown.
  std::shared_ptr<Material> find(std::string_view name) const;
  void remove(std::string_view name);
  std::vector<std::string> names() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
};

}  // namespace eng
