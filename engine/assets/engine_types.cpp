/*
 * Connects the engine's modules to a content library: it registers the component types and asset
 * loaders, then puts the layer table into a world. registerEngineTypes runs the three steps in
 * that order. The layer table travels as an ordinary asset: its loader turns the JSON document
 * into a LayerSettings, and applyLayerSettings loads that and copies names and collision rules
 * into the world. The loaders return null and fill an error string on failure, so nothing
 * half-read reaches the world.
 */
#include "engine/assets/engine_types.h"

#include <fmt/format.h>

#include "engine/assets/doc_reader.h"
#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace eng {

using assets_detail::DocReader;
using nlohmann::json;

void registerEngineComponents(ComponentRegistry& r) {
  // render
  r.registerType<MeshRenderer>();
  r.registerType<SkinnedMeshRenderer>();
  r.registerType<Camera>();
  r.registerType<Light>();
  r.registerType<LineRenderer>();
  r.registerType<TrailRenderer>();
  r.registerType<ParticleSystem>();
  // physics
  r.registerType<Rigidbody>();
  r.registerType<BoxCollider>();
  r.registerType<SphereCollider>();
  r.registerType<CapsuleCollider>();
  r.registerType<MeshCollider>();
  r.registerType<ConfigurableJoint>();
  r.registerType<HingeJoint>();
  r.registerType<PuppetMaster>();
  r.registerType<Animator>();
  // ui
  r.registerType<Canvas>();
  r.registerType<CanvasGroup>();
  r.registerType<RectMask>();
  r.registerType<RectTransform>();
  r.registerType<EventTrigger>();
  r.registerType<Image>();
  r.registerType<Shadow>();
  r.registerType<Outline>();
  r.registerType<Text>();
  r.registerType<Button>();
  r.registerType<Toggle>();
  r.registerType<ToggleGroup>();
  r.registerType<Slider>();
  r.registerType<ScrollView>();
  r.registerType<ColorPicker>();
  // audio
  r.registerType<AudioSource>();
}

namespace {

// The layer table, read as an asset so the content checker validates the document.
std::shared_ptr<LayerSettings> loadLayerSettings(ContentLibrary& lib, const std::string& path,
                                                 std::string& error) {
  const Document* doc = lib.documentOfKind(path, "Layers", &error);
  if (!doc) return nullptr;
  DocReader r(*doc);
  const json& root = doc->json;
  // A misspelt member such as "ignoreCollision" becomes a fault here instead of being silently
  // skipped.
  r.checkKeys(root, "", {"layers", "ignoreCollisions"});
  auto out = std::make_shared<LayerSettings>();
  auto layers = root.find("layers");
  if (layers == root.end() || !layers->is_object()) {
    r.fail("/layers", "expected an object of layer index -> name");
  } else {
    // Faults are collected and the loop goes on, so one load reports every bad entry.
    for (auto it = layers->begin(); it != layers->end(); ++it) {
      std::string p = DocReader::at("/layers", it.key());
      int index = -1;
      try {
        size_t used = 0;
        index = std::stoi(it.key(), &used);
        // stoi stops at the first non-digit, so "8x" gives 8 with used = 1 against a size of 2 and
        // is rejected. Text with no number, or one too large for int, throws and ends up as -1
        // too.
        if (used != it.key().size()) index = -1;
      } catch (const std::exception&) {
        index = -1;
      }
      if (index < 0 || index > 31) {
        r.fail(p, fmt::format("'{}' is not a layer index 0..31", it.key()));
        continue;
      }
      // An empty name is refused because an empty string in names marks an unnamed layer.
      if (!it->is_string() || it->get<std::string>().empty()) {
        r.fail(p, "expected a layer name");
        continue;
      }
      std::string name = it->get<std::string>();
      // Runs before the name is stored, so it compares only with entries already read. JSON object
      // keys are visited in string order ("10" before "2"), so the layer quoted in the message
      // need not be the lower one.
      for (int i = 0; i < 32; ++i)
        if (out->names[i] == name) r.fail(p, fmt::format("'{}' also names layer {}", name, i));
      out->names[index] = name;
    }
  }
  // Used only once every layer has been read, so a pair may name any layer wherever it stands in
  // the document.
  auto indexOf = [&](const std::string& name) {
    for (int i = 0; i < 32; ++i)
      if (out->names[i] == name) return i;
    return -1;
  };
  if (auto ig = root.find("ignoreCollisions"); ig != root.end()) {
    if (!ig->is_array()) r.fail("/ignoreCollisions", "expected a list of [layer, layer] pairs");
    for (size_t i = 0; ig->is_array() && i < ig->size(); ++i) {
      std::string p = fmt::format("/ignoreCollisions/{}", i);
      const json& pair = (*ig)[i];
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        r.fail(p, "expected a pair of layer names [\"A\", \"B\"]");
        continue;
      }
      std::string a = pair[0].get<std::string>(), b = pair[1].get<std::string>();
      // -2 stands for "*" and -1 for an unknown name. The wildcard is recognised only in second
      // place; in first place "*" is looked up as a plain name.
      int ia = indexOf(a), ib = b == "*" ? -2 : indexOf(b);
      if (ia < 0) r.fail(p + "/0", fmt::format("unknown layer '{}'", a));
      if (ib == -1) r.fail(p + "/1", fmt::format("unknown layer '{}'", b));
      // Both ends are checked before skipping, so a pair with two unknown names yields two faults.
      if (ia < 0 || ib == -1) continue;
      if (ib == -2) {
        // The wildcard becomes 32 pairs, unnamed layers and the layer itself included: with
        // "Skeleton" at 9, (9, 0) to (9, 31).
        for (int k = 0; k < 32; ++k) out->ignored.emplace_back(ia, k);
      } else {
        out->ignored.emplace_back(ia, ib);
      }
    }
  }
  // A single fault rejects the whole table.
  if (!r.ok()) {
    error = r.message();
    return nullptr;
  }
  return out;
}

}  // namespace

void registerEngineAssetLoadersImpl(ContentLibrary& content);  // asset_loaders.cpp

namespace {
// Poses and rules of an animated body; see AnimatorController::fromJson for the format.
std::shared_ptr<AnimatorController> loadAnimatorController(ContentLibrary& lib,
                                                           const std::string& path,
                                                           std::string& error) {
  const Document* doc = lib.documentOfKind(path, "AnimatorController", &error);
  if (!doc) return nullptr;
  std::string why;
  // fromJson takes text, so the parsed document is written out again. Its layout is lost on the
  // way, and the error is prefixed with the file name.
  auto controller = AnimatorController::fromJson(doc->json.dump(), &why);
  if (!controller) error = fmt::format("{}: {}", doc->file, why);
  return controller;
}
}  // namespace

void registerEngineAssets(ContentLibrary& content) {
  registerEngineAssetLoadersImpl(content);
  content.registerAssetType<LayerSettings>("Layers", loadLayerSettings);
  content.registerAssetType<AnimatorController>("AnimatorController", loadAnimatorController);
}

bool applyLayerSettings(World& world, ContentLibrary& content, ContentErrors* errors,
                        std::string_view path) {
  // Lets this function work on a library that registerEngineAssets has not set up, without
  // registering the loader twice.
  if (!content.hasAssetType(typeid(LayerSettings)))
    content.registerAssetType<LayerSettings>("Layers", loadLayerSettings);
  std::string why;
  auto settings = content.load<LayerSettings>(path, &why);
  if (!settings) {
    // Faults inside the document already name its file and place.
    std::string file = std::string(path) + ".json";
    // rfind with position 0 tests whether why starts with the file name; if so, the file field
    // stays empty to avoid naming it twice.
    if (errors) errors->push_back({why.rfind(file, 0) == 0 ? "" : file, "", 0, why});
    return false;
  }
  // Unnamed entries are skipped, so the world keeps whatever name it had for them.
  for (int i = 0; i < 32; ++i)
    if (!settings->names[i].empty()) world.setLayerName(i, settings->names[i]);
  if (Physics* physics = world.get<Physics>()) {
    // Every pair is switched on first, so ignores from an earlier table do not linger. The ignored
    // pairs must come after this, or they would be overwritten.
    for (int a = 0; a < 32; ++a)
      for (int b = 0; b < 32; ++b) physics->setLayerCollision(a, b, true);
    for (auto [a, b] : settings->ignored) physics->setLayerCollision(a, b, false);
  }
  return true;
}

void registerEngineTypes(World& world, ContentLibrary& content) {
  registerEngineComponents(content.components());
  registerEngineAssets(content);
  ContentErrors errors;
  // Needs the asset loaders registered above. A failure is only logged, and the registrations stay
  // in place.
  if (!applyLayerSettings(world, content, &errors))
    for (const ContentError& e : errors) logLine("{}", e.toString());
}

}  // namespace eng
