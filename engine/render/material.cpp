/*
 * Maps shader ids to blending, draw order and default properties through a fixed table, and keeps
 * on each material just the values that were set. Reads look in the material first and then in its
 * shader's defaults, so an unset property follows a change of shader. Setters and property copies
 * raise the version. The registry shares materials by name; its mutex guards the map, not the
 * materials it hands out.
 */
#include "engine/render/material.h"

#include <set>

#include "engine/platform/log.h"

namespace eng {

namespace {

// Rows follow ShaderInfo's field order: id, blend, depth write, queue, lit, colours, floats. The
// table is built on first use and not altered afterwards, so pointers and references to its rows
// stay valid.
const std::vector<ShaderInfo>& shaderTable() {
  static const std::vector<ShaderInfo> table = {
      {"lit",
       BlendMode::Opaque,
       true,
       2000,
       true,
       {{"_Color", Color(1)},
        {"_Color1", Color(1)},
        {"_Color2", Color(1)},
        {"_Color3", Color(1)},
        {"_EmissionColor", Color(0, 0, 0, 1)},
        {"_OutlineColor", Color(0, 0, 0, 1)}},
       {{"_Outline", 0.0f}, {"_Palette", 0.0f}}},
      {"unlit", BlendMode::Opaque, true, 2000, false, {{"_Color", Color(1)}}, {}},
      {"transparent",
       BlendMode::Alpha,
       false,
       3000,
       true,
       {{"_Color", Color(1)}, {"_EmissionColor", Color(0, 0, 0, 1)}},
       {}},
      {"xray",
       BlendMode::Additive,
       false,
       3000,
       false,
       {{"_Color", Color(0.3f, 0.6f, 1.0f, 1.0f)}, {"_RimColor", Color(0.6f, 0.9f, 1.0f, 1.0f)}},
       {{"_RimPower", 2.0f}}},
      {"particle", BlendMode::Alpha, false, 3000, false, {{"_Color", Color(1)}}, {}},
      {"particleAdditive", BlendMode::Additive, false, 3000, false, {{"_Color", Color(1)}}, {}},
  };
  return table;
}

}  // namespace

const ShaderInfo* findShader(std::string_view id) {
  for (const ShaderInfo& s : shaderTable())
    if (id == s.id) return &s;
  return nullptr;
}

std::vector<std::string> shaderIds() {
  std::vector<std::string> out;
  for (const ShaderInfo& s : shaderTable()) out.emplace_back(s.id);
  return out;
}

// Goes through setShader() so that an unknown id is reported here too. The name is initialised
// first because that warning prints it.
Material::Material(std::string n, std::string shader) : name(std::move(n)) {
  setShader(std::move(shader));
}

void Material::setShader(std::string id) {
  if (findShader(id) == nullptr) {
    // Said once per id: a wrong id in content should be seen, not flood the log.
    static std::mutex m;
    static std::set<std::string> reported;
    std::lock_guard lock(m);
    if (reported.insert(id).second)
      logWarning("Material '{}': unknown shader '{}', drawn as lit", name, id);
  }
  // An unknown id is stored as given: shader() returns it while shaderInfo() falls back to lit.
  shader_ = std::move(id);
  ++version_;
}

const ShaderInfo& Material::shaderInfo() const {
  const ShaderInfo* s = findShader(shader_);
  // The fallback is dereferenced unchecked, so the table must keep its "lit" row.
  return s ? *s : *findShader("lit");
}

int Material::effectiveRenderQueue() const {
  // Any negative override counts as unset; 0 is a real queue, drawn before the opaque 2000.
  return renderQueue >= 0 ? renderQueue : shaderInfo().renderQueue;
}

void Material::setColor(std::string_view property, Color c) {
  // The map's transparent comparator lets find() take the string_view directly, so a std::string
  // is built just when the name is new.
  if (auto it = colors_.find(property); it != colors_.end()) {
    it->second = c;
  } else {
    colors_.emplace(std::string(property), c);
  }
  ++version_;
}

// With nothing set, _Color reads (0.3, 0.6, 1, 1) under xray and turns white once the shader
// becomes unlit.
Color Material::getColor(std::string_view property) const {
  if (auto it = colors_.find(property); it != colors_.end()) return it->second;
  for (const auto& [n, c] : shaderInfo().colors)
    if (property == n) return c;
  return Color(0.0f);
}

void Material::setFloat(std::string_view property, float v) {
  if (auto it = floats_.find(property); it != floats_.end()) {
    it->second = v;
  } else {
    floats_.emplace(std::string(property), v);
  }
  ++version_;
}

float Material::getFloat(std::string_view property) const {
  if (auto it = floats_.find(property); it != floats_.end()) return it->second;
  for (const auto& [n, f] : shaderInfo().floats)
    if (property == n) return f;
  return 0.0f;
}

bool Material::hasProperty(std::string_view property) const {
  if (property == "_MainTex") return true;
  if (colors_.find(property) != colors_.end() || floats_.find(property) != floats_.end())
    return true;
  const ShaderInfo& s = shaderInfo();
  for (const auto& [n, c] : s.colors)
    if (property == n) return true;
  for (const auto& [n, f] : s.floats)
    if (property == n) return true;
  return false;
}

void Material::copyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  // The other's shader defaults count as its properties too, so a copy takes the
  // whole look even when the source never set a value explicitly.
  for (const auto& [n, c] : other.shaderInfo().colors) colors_[n] = other.getColor(n);
  for (const auto& [n, f] : other.shaderInfo().floats) floats_[n] = other.getFloat(n);
  // Declared properties were copied above with their set values; these loops add names that were
  // set on the source but that its shader does not declare.
  for (const auto& [n, c] : other.colors_) colors_[n] = c;
  for (const auto& [n, f] : other.floats_) floats_[n] = f;
  mainTexture = other.mainTexture;
  renderQueue = other.renderQueue;
  ++version_;
}

std::shared_ptr<Material> Material::instantiate() const {
  // The property maps are copied, but the texture pointer still refers to the same texture.
  auto copy = std::make_shared<Material>(*this);
  copy->name = name + " (Instance)";
  return copy;
}

MaterialRegistry& MaterialRegistry::global() {
  static MaterialRegistry registry;
  return registry;
}

void MaterialRegistry::add(const std::string& n, std::shared_ptr<Material> material) {
  std::lock_guard lock(mutex_);
  materials_[n] = std::move(material);
}

std::shared_ptr<Material> MaterialRegistry::find(std::string_view n) const {
  std::lock_guard lock(mutex_);
  auto it = materials_.find(n);
  // The shared_ptr is copied under the lock, so the caller's material outlives a later remove() or
  // replacement.
  return it == materials_.end() ? nullptr : it->second;
}

void MaterialRegistry::remove(std::string_view n) {
  std::lock_guard lock(mutex_);
  if (auto it = materials_.find(n); it != materials_.end()) materials_.erase(it);
}

std::vector<std::string> MaterialRegistry::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [n, m] : materials_) out.push_back(n);
  return out;
}

}  // namespace eng
