// Templates: checked definitions of object trees, instantiable any number of times.
//
// A Template is what a document becomes once every nested template has been copied
// in, every override applied, every component type and field checked, every
// reference resolved to a place in the tree and every asset loaded. Instantiating it
// cannot fail on content; the only check left is that the world knows the layer
// names used. See content/README.md for the document format.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/error.h"
#include "engine/content/registry.h"
#include "engine/core/math.h"

namespace eng {

class World;
class Object;

namespace content_detail {

/// An asset a field holds. A template that holds itself (or a template that holds it)
/// keeps only a weak hold, so the two never keep each other alive.
struct AssetHold {
  std::shared_ptr<void> strong;
  std::weak_ptr<void> weak;
  std::shared_ptr<void> get() const { return strong ? strong : weak.lock(); }
};

/// A designer field after checking. References inside `value` are rewritten to
/// {"$node": d} / {"$node": d, "$comp": k} and assets to {"$asset": j} (index into
/// `assets`). `d` is the target's node index minus the index of the node holding the
/// field: a nested template is copied in as one contiguous run of nodes, so the
/// difference holds in every template that nests it and the definition can be shared.
struct FieldDef {
  std::string name;
  nlohmann::json value;
  std::vector<AssetHold> assets;
  bool checked = false;
  /// Where the value was written, for errors found when the fields are checked; freed
  /// once they are.
  std::string place;
};

struct ComponentDef {
  std::string type;
  std::shared_ptr<const ComponentRegistry::Factory> factory;
  bool enabled = true;
  std::vector<FieldDef> fields;
};

/// The components of a node. The nodes a template gets from a nested template share
/// their lists with it, so a level that nests a character holds one copy of the
/// character's fields, however many templates nest it; `edit` copies a shared list
/// before an override or an added component changes it.
class ComponentList {
 public:
  using const_iterator = std::vector<ComponentDef>::const_iterator;
  const_iterator begin() const { return list_ ? list_->begin() : const_iterator(); }
  const_iterator end() const { return list_ ? list_->end() : const_iterator(); }
  size_t size() const { return list_ ? list_->size() : 0; }
  bool empty() const { return size() == 0; }
  const ComponentDef& operator[](size_t i) const { return (*list_)[i]; }
  /// The list, for this node alone.
  std::vector<ComponentDef>& edit();

 private:
  std::shared_ptr<std::vector<ComponentDef>> list_;
};

/// Where a layer name was written, for the one check left to instantiation.
struct LayerSource {
  std::string file;
  std::string place;
  int line = 0;
};

struct NodeDef {
  std::string name;
  std::string tag;        // empty: leave the default
  std::string layerName;  // empty: use `layer`
  int layer = 0;
  std::shared_ptr<const LayerSource> layerSource;  // set with `layerName`
  bool active = true;
  Vec3 position{0.0f};
  Vec3 rotation{0.0f};  // Euler degrees
  Vec3 scale{1.0f};
  bool dontDestroyOnLoad = false;
  bool sceneRoot = false;  // the invisible root of a scene; its children are the roots
  int parent = -1;
  std::vector<int> children;
  ComponentList components;
};

}  // namespace content_detail

class Template {
 public:
  /// Resource path of the document it was made from.
  const std::string& path() const { return path_; }
  /// A scene document: several root objects instead of one.
  bool isScene() const { return !nodes_.empty() && nodes_[0].sceneRoot; }

  /// Builds a fresh copy under `parent` (root level when null) and returns its root;
  /// for a scene, the first root. The whole tree, nested templates included, is
  /// built inside one World::beginConstruction/endConstruction, so every awake sees
  /// all fields and references already set. nullptr, with errors appended and nothing
  /// left in the world, when a layer name is unknown to the world.
  Object* instantiate(World& world, Object* parent = nullptr,
                      ContentErrors* errors = nullptr) const;
  /// The same, handing back every root (one for a template, each object of a scene).
  bool instantiateRoots(World& world, Object* parent, std::vector<Object*>* roots,
                        ContentErrors* errors = nullptr) const;

  /// The checked definition, for tools and tests. Node 0 is the root.
  const std::vector<content_detail::NodeDef>& nodes() const { return nodes_; }

 private:
  friend class TemplateCompiler;
  friend class ContentLibrary;
  std::string path_;
  std::vector<content_detail::NodeDef> nodes_;
};

}  // namespace eng
