// Compiling documents into Templates, and instantiating them.
//
// Compiling one document: its tree is built node by node; a nested template (a child
// with "template", or the document's own "base") is compiled on its own first, then
// copied in (its component lists shared, not copied) and the outer document's
// overrides are applied to the copy. Fields written in this document are checked
// last, once the whole tree is known, against a scratch instance of their component
// type; references are resolved against the tree of the document they are written in
// and stored as node offsets from the field's own node, so they survive renames by
// outer overrides and point into each copy at instantiation.
#include "engine/content/template.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/content/fields.h"
#include "engine/content/library.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace eng {

using nlohmann::json;
using namespace content_detail;

// FieldReader keeps a pointer to this class, and the class builds FieldReaders in turn, so the
// name is declared ahead of both. Reader methods that call into the compiler are defined after its
// full definition.
class TemplateCompiler;

namespace {

// Last segment of a resource path, used as the default name of a document's root: "Scenes/Start"
// gives "Start", and a path without a slash comes back whole.
std::string stem(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "Type" or "Type[2]" -> ("Type", 2).
bool parseComponentKey(std::string_view key, std::string& type, size_t& index) {
  // The index counts components of the same type from 0, so a bare "Light" and "Light[0]" name the
  // same one and "Light[1]" names the second.
  index = 0;
  size_t open = key.find('[');
  if (open == std::string_view::npos) {
    type = std::string(key);
    return !type.empty();
  }
  // The second test refuses empty brackets. For "T[]", open is 1 and the size 3, so 3 > 2 fails;
  // for "T[2]" the size is 4, and 3 > 3 is false, so parsing goes on.
  if (key.back() != ']' || open + 2 > key.size() - 1) return false;
  type = std::string(key.substr(0, open));
  index = 0;
  for (size_t i = open + 1; i + 1 < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return false;
    index = index * 10 + static_cast<size_t>(key[i] - '0');
  }
  return !type.empty();
}

// Keys that mean the same on any object. The nesting key, "overrides" and a document root's "kind"
// depend on where the object stands, so compileNode accepts those itself.
const std::set<std::string, std::less<>> kNodeKeys = {
    "name",       "tag",      "layer", "active",
    "position",   "rotation", "scale", "dontDestroyOnLoad",
    "components", "children"};
// The same set without "children": an override can change values of an existing node but has no
// way to add nodes below it.
const std::set<std::string, std::less<>> kOverrideKeys = {
    "name",      "tag", "layer", "active", "position", "rotation", "scale", "dontDestroyOnLoad",
    "components"};

// Keys starting with '_' are notes for people and are ignored.
bool isNote(std::string_view key) {
  return !key.empty() && key[0] == '_';
}

}  // namespace

// Reads the fields of one component. In check mode it validates the JSON against a
// scratch instance and rewrites references and assets into their resolved form; in
// apply mode it writes the resolved values into a live component.
class FieldReader final : public FieldVisitor {
 public:
  // Check mode; `owner` is the index of the node holding the component.
  FieldReader(ComponentDef& def, int owner, TemplateCompiler& compiler)
      : def_(def), owner_(owner), compiler_(&compiler) {}
  // Apply mode.
  FieldReader(const ComponentDef& def, int owner, const std::vector<Object*>& objects,
              const std::vector<std::vector<Component*>>& components)
      : def_(const_cast<ComponentDef&>(def)),  // apply mode only reads the definition
        owner_(owner),
        objects_(&objects),
        components_(&components) {}

  void visit(const char* name, bool& v) override { scalar(name, v); }
  void visit(const char* name, int& v) override { scalar(name, v); }
  void visit(const char* name, float& v) override { scalar(name, v); }
  void visit(const char* name, std::string& v) override { scalar(name, v); }
  void visit(const char* name, Vec2& v) override { scalar(name, v); }
  void visit(const char* name, Vec3& v) override { scalar(name, v); }
  void visit(const char* name, Vec4& v) override { scalar(name, v); }
  void visit(const char* name, Quat& v) override { scalar(name, v); }
  void visitObject(const char* name, Ref<Object>& v) override;
  void visitComponent(const char* name, const ComponentSlot& slot) override;
  void visitAsset(const char* name, const AssetSlot& slot) override;
  void visitList(const char* name, const ListSlot& slot) override;

  // Identity is the address of the FieldDef, so def_.fields must not grow or be reordered between
  // reflect() and this query.
  bool visited(const FieldDef& f) const { return visited_.count(&f) != 0; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  struct Target {
    json* value = nullptr;
    std::string place;
  };

  // The compiler pointer doubles as the mode flag: set means check mode, null means apply mode.
  // Calling error() needs it set, which is why the shared code paths test this first.
  bool checking() const { return compiler_ != nullptr; }
  bool begin(const char* name, Target& t);
  void error(const std::string& place, std::string message);

  template <class T>
  void scalar(const char* name, T& v) {
    Target t;
    if (!begin(name, t)) return;
    std::string err;
    // Apply mode ignores a failed read, because a template whose values did not pass check mode is
    // never returned for instantiation.
    if (!readValue(*t.value, v, err) && checking()) error(t.place, err);
  }

  // The node a stored reference points to.
  size_t target(const json& ref) const {
    // The stored number is relative to the owning node. A reference from node 5 to node 2 is kept
    // as -3; when the template is copied into another at offset 10, the owner becomes 15 and the
    // same -3 leads to 12. It needs a value already rewritten by check mode.
    return static_cast<size_t>(owner_ + ref["$node"].get<int>());
  }

  ComponentDef& def_;
  int owner_ = 0;
  TemplateCompiler* compiler_ = nullptr;
  const std::vector<Object*>* objects_ = nullptr;
  const std::vector<std::vector<Component*>>* components_ = nullptr;
  // The field whose value is being read. It stays set while the elements of a list are visited, so
  // all assets of one list collect in that one field and error messages can name it.
  FieldDef* current_ = nullptr;
  // Set by visitList just before it visits an element, and cleared by the next begin(), which then
  // hands out element_ instead of searching for a field by name.
  bool inElement_ = false;
  Target element_;
  std::unordered_set<const FieldDef*> visited_;
  // Field names the component reported while reflecting, in its own order; filled in check mode to
  // list the valid names when a field is unknown.
  std::vector<std::string> names_;
};

class TemplateCompiler {
 public:
  TemplateCompiler(ContentLibrary& lib, const Document& doc, ContentErrors& errors)
      : lib_(lib), doc_(doc), errors_(errors) {}

  // Node 0 is the root in both cases: a synthetic node holding the objects for a scene, or the
  // document's own object for a template. Errors do not stop the work, so a single run reports as
  // many problems as it can. When the document is not an object, `out` is left without nodes.
  void compile(Template& out) {
    const json& j = doc_.json;
    if (!j.is_object()) {
      error("", "expected an object, found " + describe(j));
      return;
    }
    if (auto k = j.find("kind"); k != j.end() && !k->is_string())
      error("/kind", "expected a string, found " + describe(*k));
    if (doc_.kind() == "Scene") {
      NodeDef root;
      root.name = stem(doc_.path);
      root.sceneRoot = true;
      nodes_.push_back(std::move(root));
      for (auto& [key, v] : j.items()) {
        if (key != "kind" && key != "objects" && !isNote(key))
          error(jsonPointerAppend("", key), fmt::format("unknown key '{}' in a scene", key));
      }
      auto objs = j.find("objects");
      if (objs == j.end() || !objs->is_array()) {
        error("/objects", "a scene needs an array 'objects'");
      } else {
        for (size_t i = 0; i < objs->size(); ++i)
          compileNode((*objs)[i], "/objects/" + std::to_string(i), 0, false);
      }
    } else {
      compileNode(j, "", -1, true);
    }
    // Must come after the whole tree is built, since a reference may name a node written later in
    // the document or added by a nested template.
    checkFields();
    nodes_.shrink_to_fit();
    out.nodes_ = std::move(nodes_);
  }

  // ---- used by FieldReader ----------------------------------------------------
  ContentLibrary& library() { return lib_; }
  const Document& document() const { return doc_; }
  void error(const std::string& place, std::string message) {
    errors_.push_back(doc_.error(place, std::move(message)));
  }
  /// Node index at `path` from the document root, or -1 with `why` set.
  int resolve(int from, std::string_view path, std::string& why) const {
    int cur = from;
    if (path.empty() || path == ".") return cur;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view seg = path.substr(start, end - start);
      start = end + 1;
      if (seg.empty() || seg == ".") continue;
      if (seg == "..") {
        cur = nodes_[cur].parent;
        if (cur < 0) {
          why = fmt::format("path '{}' leads out of the document", path);
          return -1;
        }
        continue;
      }
      int next = -1;
      for (int c : nodes_[cur].children)
        if (nodes_[c].name == seg) {
          next = c;
          break;
        }
      if (next < 0) {
        why = fmt::format("no object at path '{}'", path);
        return -1;
      }
      cur = next;
    }
    if (nodes_[cur].sceneRoot) {
      why = "a scene has no single root object to refer to";
      return -1;
    }
    return cur;
  }
  std::string nodePath(int i) const {
    std::string p;
    for (; i >= 0 && !nodes_[i].sceneRoot; i = nodes_[i].parent)
      p = p.empty() ? nodes_[i].name : nodes_[i].name + "/" + p;
    return p;
  }
  const NodeDef& node(int i) const { return nodes_[i]; }
  /// True for a template still being compiled: this one or one that nests or holds it.
  bool compilingTemplate(const void* asset) const {
    // Compares addresses, as the caller has just an untyped asset pointer. Entries are in
    // compiling_ while their TemplateCompiler runs, so this finds the current document and those
    // waiting on it.
    for (auto& [path, t] : lib_.compiling_)
      if (t.get() == asset) return true;
    return false;
  }

 private:
  // Callers work with indices rather than references to nodes, because growing nodes_ may move its
  // elements.
  int addNode(int parent) {
    int idx = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    nodes_.back().parent = parent;
    if (parent >= 0) nodes_[parent].children.push_back(idx);
    return idx;
  }

  // Order matters here: the nested template is copied first, then the object's own properties,
  // overrides, components and children are laid over the copy. Components and children written
  // here therefore come after those of the template, and "overrides" sees the template's tree
  // before this document adds to it.
  int compileNode(const json& j, const std::string& ptr, int parent, bool docRoot) {
    if (!j.is_object()) {
      error(ptr, "expected an object, found " + describe(j));
      return -1;
    }
    const char* nestKey = docRoot ? "base" : "template";
    int idx = -1;
    bool nested = false;
    if (auto t = j.find(nestKey); t != j.end()) {
      idx = nest(*t, jsonPointerAppend(ptr, nestKey), parent);
      nested = idx >= 0;
    }
    // A nested template that failed still gets a plain node in its place, so the rest of the
    // object can be read and its errors gathered. The missing name is not reported in that case,
    // since it would have come from the template.
    if (idx < 0) {
      idx = addNode(parent);
      if (!j.contains("name")) {
        if (docRoot)
          nodes_[idx].name = stem(doc_.path);
        else if (!j.contains(nestKey))
          error(ptr, "an object needs a 'name'");
      }
    }
    readProps(j, ptr, idx);
    if (auto ov = j.find("overrides"); ov != j.end()) {
      // When the nesting key is present but nesting failed, overrides are skipped in silence:
      // their paths have no tree to resolve against, and the failure itself has been reported.
      if (nested)
        applyOverrides(*ov, jsonPointerAppend(ptr, "overrides"), idx);
      else if (!j.contains(nestKey))
        error(jsonPointerAppend(ptr, "overrides"),
              fmt::format("'overrides' apply to a nested template; this object has no '{}'",
                          nestKey));
    }
    if (auto cs = j.find("components"); cs != j.end()) {
      std::string cptr = jsonPointerAppend(ptr, "components");
      if (!cs->is_array()) {
        error(cptr, "expected an array of components, found " + describe(*cs));
      } else {
        for (size_t i = 0; i < cs->size(); ++i)
          readComponent((*cs)[i], cptr + "/" + std::to_string(i), idx);
      }
    }
    if (auto ch = j.find("children"); ch != j.end()) {
      std::string cptr = jsonPointerAppend(ptr, "children");
      if (!ch->is_array()) {
        error(cptr, "expected an array of objects, found " + describe(*ch));
      } else {
        for (size_t i = 0; i < ch->size(); ++i)
          compileNode((*ch)[i], cptr + "/" + std::to_string(i), idx, false);
      }
    }
    for (auto& [key, v] : j.items()) {
      if (kNodeKeys.count(key) || isNote(key) || key == nestKey || key == "overrides") continue;
      if (docRoot && key == "kind") continue;
      std::string hint;
      if (key == "template" || key == "base")
        hint = docRoot ? " (a document derives from another with 'base')"
                       : " (a child nests a template with 'template')";
      error(jsonPointerAppend(ptr, key), fmt::format("unknown key '{}' on an object{}", key, hint));
    }
    return idx;
  }

  // Copies the compiled template named by `pathJson` under `parent`; its root index, or -1.
  int nest(const json& pathJson, const std::string& place, int parent) {
    if (!pathJson.is_string()) {
      error(place, "expected a template path, found " + describe(pathJson));
      return -1;
    }
    std::string path = pathJson.get<std::string>();
    std::string why;
    if (lib_.file(path, ".json", &why).empty()) {
      error(place, fmt::format("missing template '{}': {}", path, why));
      return -1;
    }
    // Checked before compiling, because compile() with nesting set returns null without an error
    // for a document in progress. If A nests B and B nests A, the message lands in B, and A then
    // reports that B has errors.
    if (lib_.compiling_.count(path)) {
      error(place, fmt::format("template '{}' includes itself", path));
      return -1;
    }
    ContentErrors nestedErrors;
    auto t = lib_.compile(path, &nestedErrors, /*nesting=*/true);
    // The nested document's own errors come first, followed by one at the place that nests it, so
    // the chain can be followed from the cause outwards.
    if (!t) {
      errors_.insert(errors_.end(), nestedErrors.begin(), nestedErrors.end());
      error(place, fmt::format("template '{}' has errors", path));
      return -1;
    }
    if (t->isScene()) {
      error(place, fmt::format("'{}' is a scene; only templates can be nested", path));
      return -1;
    }
    // Adding the offset turns the template's indices into indices in this tree. With 4 nodes
    // present, a 3-node template lands at 4 to 6: its root takes the given parent, a parent of 0
    // becomes 4, and children 1 and 2 become 5 and 6. Stored references need no change, being
    // relative.
    int offset = static_cast<int>(nodes_.size());
    nodes_.reserve(nodes_.size() + t->nodes().size());
    for (const NodeDef& n : t->nodes()) {
      NodeDef copy = n;
      copy.parent = n.parent < 0 ? parent : n.parent + offset;
      for (int& c : copy.children) c += offset;
      nodes_.push_back(std::move(copy));
    }
    // The copy already knows its parent, but the parent's child list must be told as well.
    // Resolving paths and instantiating both go down through child lists, so without this the
    // subtree could not be reached.
    if (parent >= 0) nodes_[parent].children.push_back(offset);
    // Remembered by root index so that applyOverrides can name the template in its messages.
    nestedPaths_[offset] = path;
    return offset;
  }

  // Keys that are absent leave the node as it is, which lets the same code fill a new node and
  // apply an override: what the document does not mention keeps the template's value. A value that
  // cannot be read is reported against its own key, and the remaining keys are still read.
  void readProps(const json& j, const std::string& ptr, int idx) {
    std::string err;
    auto get = [&](const char* key, auto& out) {
      auto it = j.find(key);
      if (it == j.end()) return false;
      if (!readValue(*it, out, err)) {
        error(jsonPointerAppend(ptr, key), err);
        return false;
      }
      return true;
    };
    // This reference stays good because nothing below adds to nodes_.
    NodeDef& n = nodes_[idx];
    get("name", n.name);
    get("tag", n.tag);
    get("active", n.active);
    get("position", n.position);
    get("rotation", n.rotation);
    get("scale", n.scale);
    get("dontDestroyOnLoad", n.dontDestroyOnLoad);
    if (auto it = j.find("layer"); it != j.end()) {
      std::string place = jsonPointerAppend(ptr, "layer");
      if (it->is_string()) {
        // A name is kept as text because the layer table belongs to a World, and none is known
        // here. The file, place and line travel with it, so an unknown name found at instantiation
        // can still be reported where it was written.
        n.layerName = it->get<std::string>();
        n.layerSource =
            std::make_shared<const LayerSource>(LayerSource{doc_.file, place, doc_.lineOf(place)});
      } else if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < 32) {
        // A non-empty name takes precedence at instantiation, so one inherited from a template has
        // to be cleared for this number to take effect.
        n.layerName.clear();
        n.layerSource.reset();
        n.layer = static_cast<int>(it->get<int64_t>());
      } else {
        error(place, "expected a layer name or a layer number 0..31, found " + describe(*it));
      }
    }
  }

  void readFields(const json& fields, const std::string& ptr, ComponentDef& def) {
    if (!fields.is_object()) {
      error(ptr, "expected an object of fields by name, found " + describe(fields));
      return;
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const std::string& name = it.key();
      std::string place = jsonPointerAppend(ptr, name);
      // The value is stored raw and unchecked, with its place kept for errors that checkFields may
      // find later. Its type is unknown until the component reflects.
      FieldDef f{name, it.value(), {}, false, place};
      // A field of the same name is replaced whole, including its resolved value and asset list,
      // and becomes unchecked again. References in an override are thus resolved against the
      // overriding document, while the template's other fields keep their resolved form.
      auto same = std::find_if(def.fields.begin(), def.fields.end(),
                               [&](const FieldDef& o) { return o.name == name; });
      if (same != def.fields.end())
        *same = std::move(f);
      else
        def.fields.push_back(std::move(f));
    }
  }

  // Without a usable type the component is dropped, as there is no factory to check its fields
  // with. Unknown keys or a bad "enabled" are reported, but the component is still added, so its
  // fields get checked too.
  void readComponent(const json& j, const std::string& ptr, int idx) {
    if (!j.is_object()) {
      error(ptr, "expected a component {\"type\": ..., \"fields\": {...}}, found " + describe(j));
      return;
    }
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
      error(ptr, "a component needs a 'type' name");
      return;
    }
    for (auto& [key, v] : j.items())
      if (key != "type" && key != "enabled" && key != "fields" && !isNote(key))
        error(jsonPointerAppend(ptr, key), fmt::format("unknown key '{}' on a component", key));
    std::string typeName = type->get<std::string>();
    auto factory = lib_.components().factory(typeName);
    if (!factory) {
      error(jsonPointerAppend(ptr, "type"), fmt::format("unknown component type '{}'", typeName));
      return;
    }
    ComponentDef def;
    def.type = typeName;
    def.factory = std::move(factory);
    if (auto e = j.find("enabled"); e != j.end()) {
      std::string err;
      if (!readValue(*e, def.enabled, err)) error(jsonPointerAppend(ptr, "enabled"), err);
    }
    if (auto f = j.find("fields"); f != j.end())
      readFields(*f, jsonPointerAppend(ptr, "fields"), def);
    // Always appended, even when the node has a component of this type already; "Type[n]" tells
    // them apart by their order. On a node copied from a template, edit() first gives the node its
    // own list.
    nodes_[idx].components.edit().push_back(std::move(def));
  }

  void applyOverrides(const json& ov, const std::string& ptr, int root) {
    if (!ov.is_object()) {
      error(ptr, "expected an object of overrides by child path, found " + describe(ov));
      return;
    }
    const std::string& tmplPath = nestedPaths_[root];
    // Resolve every target first: a rename in one override must not move another's path.
    std::vector<std::pair<int, std::string>> targets;
    for (auto& [path, v] : ov.items()) {
      std::string place = jsonPointerAppend(ptr, path);
      std::string why;
      int target = resolve(root, path, why);
      if (target < 0) {
        error(place, fmt::format("{} in template '{}'", why, tmplPath));
        continue;
      }
      // Holds the path next to the index, because the path is needed again to look up the value
      // and to build error places after renames have begun.
      targets.emplace_back(target, path);
    }
    for (auto& [target, path] : targets) {
      const json& v = ov[path];
      std::string place = jsonPointerAppend(ptr, path);
      if (!v.is_object()) {
        error(place, "expected an object of overridden values, found " + describe(v));
        continue;
      }
      for (auto& [key, x] : v.items())
        if (!kOverrideKeys.count(key) && !isNote(key))
          error(jsonPointerAppend(place, key), fmt::format("unknown key '{}' in an override", key));
      readProps(v, place, target);
      auto cs = v.find("components");
      if (cs == v.end()) continue;
      std::string cplace = jsonPointerAppend(place, "components");
      if (!cs->is_object()) {
        error(cplace, "expected an object of fields by component type, found " + describe(*cs));
        continue;
      }
      for (auto& [key, fields] : cs->items()) {
        std::string kplace = jsonPointerAppend(cplace, key);
        std::string type;
        size_t index = 0;
        if (!parseComponentKey(key, type, index)) {
          error(kplace, fmt::format("expected a component type or 'Type[n]', found '{}'", key));
          continue;
        }
        const ComponentList& list = nodes_[target].components;
        size_t found = list.size();
        size_t seen = 0;
        // `seen` goes up only on a type match, thanks to the short circuit. For "Light[1]" in a
        // list of Light, Body, Light, the matches are at 0 and 2, so `found` becomes 2.
        for (size_t k = 0; k < list.size(); ++k)
          if (list[k].type == type && seen++ == index) {
            found = k;
            break;
          }
        if (found == list.size()) {
          error(kplace, fmt::format("no component '{}' on '{}' in template '{}'", key,
                                    path.empty() ? "." : path, tmplPath));
          continue;
        }
        // edit() may replace a shared list with a copy, but the copy keeps the order, so the
        // position found in the old list still fits. Other nodes that share the list do not see
        // the change.
        readFields(fields, kplace, nodes_[target].components.edit()[found]);
      }
    }
  }

  // Each component with unchecked fields is created once as a throwaway object and reflected
  // through a check-mode reader, which validates the JSON and rewrites references and assets in
  // place. Fields inherited from a nested template are already checked and are left alone, since
  // their paths belong to another document.
  void checkFields() {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      // Only lists this document wrote to hold unchecked fields, and those are its own.
      bool any = std::any_of(nodes_[i].components.begin(), nodes_[i].components.end(),
                             [](const ComponentDef& def) {
                               return std::any_of(def.fields.begin(), def.fields.end(),
                                                  [](const FieldDef& f) { return !f.checked; });
                             });
      // Calling edit() below would copy a shared list, so nodes without unchecked fields are
      // passed over first to keep the sharing.
      if (!any) continue;
      for (ComponentDef& def : nodes_[i].components.edit()) {
        bool unchecked = std::any_of(def.fields.begin(), def.fields.end(),
                                     [](const FieldDef& f) { return !f.checked; });
        if (!unchecked) continue;
        std::unique_ptr<Component> scratch = (*def.factory)();
        FieldReader reader(def, static_cast<int>(i), *this);
        scratch->reflect(reader);
        for (FieldDef& f : def.fields) {
          // A field that the component never asked for during reflection does not exist on it.
          // This is how a misspelt name comes to light.
          if (!f.checked && !reader.visited(f)) {
            std::string known;
            for (auto& k : reader.names()) known += (known.empty() ? "" : ", ") + k;
            error(f.place, fmt::format("unknown field '{}' on {}{}", f.name, def.type,
                                       known.empty() ? std::string(" (it has no fields)")
                                                     : "; its fields are " + known));
          }
          // Set even after an error: the error alone is enough for ContentLibrary::compile to
          // discard the template.
          f.checked = true;
          // Swapping with a temporary releases the memory, which clear() need not do. The place
          // has no further use once the field is checked.
          std::string().swap(f.place);
        }
        def.fields.shrink_to_fit();
      }
    }
  }

  ContentLibrary& lib_;
  const Document& doc_;
  ContentErrors& errors_;
  std::vector<NodeDef> nodes_;
  std::unordered_map<int, std::string> nestedPaths_;
};

// ---- FieldReader ---------------------------------------------------------------

bool FieldReader::begin(const char* name, Target& t) {
  if (inElement_) {
    t = element_;
    // Cleared at once, so the flag serves a single visit and later visits look up fields by name
    // again.
    inElement_ = false;
    return true;
  }
  // Recorded before the search, so the list also holds fields that the document does not set.
  if (checking()) names_.emplace_back(name);
  for (FieldDef& f : def_.fields) {
    if (f.name != name) continue;
    // The value is in resolved form, such as {"$node": -3}, which the check-mode syntax rules
    // would refuse.
    if (checking() && f.checked) return false;
    visited_.insert(&f);
    current_ = &f;
    t = {&f.value, f.place};
    return true;
  }
  return false;
}

void FieldReader::error(const std::string& place, std::string message) {
  compiler_->error(place, std::move(message));
}

// The list is resized first and its elements are then visited through the ordinary visit methods,
// with element_ standing in for the field lookup. A list of asset references therefore works like
// single ones. An empty array resizes the list to zero, whereas a missing field leaves the default
// contents.
void FieldReader::visitList(const char* name, const ListSlot& slot) {
  Target t;
  if (!begin(name, t)) return;
  if (!t.value->is_array()) {
    if (checking()) error(t.place, "expected an array, found " + describe(*t.value));
    return;
  }
  json& arr = *t.value;
  slot.resize(arr.size());
  for (size_t i = 0; i < arr.size(); ++i) {
    // Places are built in check mode alone, as apply mode reports no errors and would waste the
    // string work for each element.
    element_ = {&arr[i], checking() ? t.place + "/" + std::to_string(i) : std::string()};
    inElement_ = true;
    slot.visitElement(*this, i, name);
    // Reset here as well, in case visitElement made no visit that would have consumed the flag;
    // the next field would otherwise read this element.
    inElement_ = false;
  }
}

void FieldReader::visitObject(const char* name, Ref<Object>& v) {
  Target t;
  if (!begin(name, t)) return;
  json& j = *t.value;
  if (!checking()) {
    v = j.is_null() ? Ref<Object>() : Ref<Object>((*objects_)[target(j)]);
    return;
  }
  if (j.is_null()) return;
  auto ref = j.is_object() ? j.find("ref") : j.end();
  if (ref == j.end() || !ref->is_string() || j.size() != 1) {
    error(t.place, "expected an object reference {\"ref\": \"path\"} or null, found " +
                       (j.is_object() ? std::string("another object") : describe(j)));
    return;
  }
  std::string why;
  // The path starts at the document's root, node 0, and not at the object holding the field.
  int node = compiler_->resolve(0, ref->get<std::string>(), why);
  if (node < 0) {
    error(jsonPointerAppend(t.place, "ref"), why);
    return;
  }
  // Replaces the written path with a relative offset. From here on, renaming the target in an
  // outer document cannot break the reference.
  j = json{{"$node", node - owner_}};
}

void FieldReader::visitComponent(const char* name, const ComponentSlot& slot) {
  Target t;
  if (!begin(name, t)) return;
  json& j = *t.value;
  if (!checking()) {
    if (j.is_null())
      slot.set(nullptr);
    else
      slot.set((*components_)[target(j)][j["$comp"].get<size_t>()]);
    return;
  }
  if (j.is_null()) return;
  auto ref = j.is_object() ? j.find("ref") : j.end();
  if (ref == j.end() || !ref->is_string()) {
    error(t.place,
          "expected a component reference {\"ref\": \"path\", \"component\": \"Type\"} or null, "
          "found " +
              describe(j));
    return;
  }
  for (auto& [key, v] : j.items())
    if (key != "ref" && key != "component")
      error(jsonPointerAppend(t.place, key),
            fmt::format("unknown key '{}' in a component reference", key));
  std::string why;
  std::string path = ref->get<std::string>();
  int node = compiler_->resolve(0, path, why);
  if (node < 0) {
    error(jsonPointerAppend(t.place, "ref"), why);
    return;
  }
  const ComponentList& comps = compiler_->node(node).components;
  // Tests a component by creating one and offering it to the slot, which reports whether it
  // accepts the type. The slot must be emptied before the probe is destroyed at the end of the
  // lambda, or the scratch instance would keep a dangling pointer.
  auto fits = [&](size_t k) {
    std::unique_ptr<Component> probe = (*comps[k].factory)();
    bool ok = slot.set(probe.get());
    slot.set(nullptr);
    return ok;
  };
  std::string shown = path.empty() ? "." : path;
  int chosen = -1;
  if (auto c = j.find("component"); c != j.end()) {
    std::string type;
    size_t index = 0;
    std::string cplace = jsonPointerAppend(t.place, "component");
    if (!c->is_string() || !parseComponentKey(c->get<std::string>(), type, index)) {
      error(cplace, "expected a component type or 'Type[n]', found " + describe(*c));
      return;
    }
    size_t seen = 0;
    for (size_t k = 0; k < comps.size(); ++k)
      if (comps[k].type == type && seen++ == index) chosen = static_cast<int>(k);
    if (chosen < 0) {
      error(cplace, fmt::format("no component '{}' on '{}'", c->get<std::string>(), shown));
      return;
    }
    if (!fits(static_cast<size_t>(chosen))) {
      error(cplace, fmt::format("field '{}' cannot hold a {}", current_->name, type));
      return;
    }
  } else {
    // With no type given, the first component in list order that the field accepts is taken, so
    // adding another fitting one before it changes the choice.
    for (size_t k = 0; k < comps.size() && chosen < 0; ++k)
      if (fits(k)) chosen = static_cast<int>(k);
    if (chosen < 0) {
      error(jsonPointerAppend(t.place, "ref"),
            fmt::format("no component on '{}' fits field '{}'", shown, current_->name));
      return;
    }
  }
  j = json{{"$node", node - owner_}, {"$comp", chosen}};
}

void FieldReader::visitAsset(const char* name, const AssetSlot& slot) {
  Target t;
  if (!begin(name, t)) return;
  json& j = *t.value;
  if (!checking()) {
    slot.set(j.is_null() ? nullptr : current_->assets[j["$asset"].get<size_t>()].get());
    return;
  }
  if (j.is_null()) return;
  auto a = j.is_object() ? j.find("asset") : j.end();
  if (a == j.end() || !a->is_string() || j.size() != 1) {
    error(t.place, "expected an asset {\"asset\": \"resource path\"} or null, found " +
                       (j.is_object() ? std::string("another object") : describe(j)));
    return;
  }
  ContentLibrary& lib = compiler_->library();
  std::string place = jsonPointerAppend(t.place, "asset");
  if (!lib.hasAssetType(slot.type)) {
    error(place, fmt::format("field '{}' holds a kind of asset no loader is registered for",
                             current_->name));
    return;
  }
  std::string path = a->get<std::string>();
  std::string why;
  std::shared_ptr<void> asset = lib.loadAsset(slot.type, path, &why);
  if (!asset) {
    // Tell a missing file apart from a file its loader refused.
    bool exists = false;
    // The path is joined to the root and searched on disk only when checkResourcePath has nothing
    // against it; otherwise the asset counts as missing.
    if (ContentLibrary::checkResourcePath(path).empty()) {
      std::error_code ec;
      auto full = lib.root() / path;
      auto dir = full.parent_path();
      // Resource paths carry no extension, so any file whose name starts with the base and a dot
      // counts. For "Textures/wall" the base is "wall.", which matches "wall.png" but not
      // "wallpaper.png".
      std::string base = full.filename().string() + ".";
      for (auto it = std::filesystem::directory_iterator(dir, ec);
           !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().filename().string().rfind(base, 0) == 0) exists = true;
    }
    error(place, exists ? fmt::format("asset '{}' cannot be loaded: {}", path, why)
                        : fmt::format("missing asset '{}'", path));
    return;
  }
  // A template can name itself, or one that is waiting for it, as an asset. Such an unfinished
  // template goes in the second slot of the entry and a finished asset in the first.
  if (compiler_->compilingTemplate(asset.get()))
    current_->assets.push_back({nullptr, asset});
  else
    current_->assets.push_back({asset, {}});
  // The index is taken after the push, so a list of three assets stores 0, 1 and 2, all pointing
  // into the assets of the same field.
  j = json{{"$asset", current_->assets.size() - 1}};
}

// ---- ComponentList ---------------------------------------------------------------

std::vector<ComponentDef>& ComponentList::edit() {
  if (!list_)
    list_ = std::make_shared<std::vector<ComponentDef>>();
  else if (list_.use_count() > 1)
    list_ = std::make_shared<std::vector<ComponentDef>>(*list_);
  return *list_;
}

// ---- ContentLibrary::compile -----------------------------------------------------

std::shared_ptr<Template> ContentLibrary::compile(std::string_view path, ContentErrors* errors,
                                                  bool nesting) {
  // Failures are cached too: a second request gets the same errors and a null template without
  // compiling again.
  if (auto it = templates_.find(path); it != templates_.end()) {
    if (errors) errors->insert(errors->end(), it->second.errors.begin(), it->second.errors.end());
    return it->second.tmpl;
  }
  // A document met again while in progress can be referred to but not copied. Nesting it gives
  // null, as its nodes do not exist yet; other callers get the unfinished object, whose nodes are
  // filled in at the end of its compile.
  if (auto it = compiling_.find(path); it != compiling_.end())
    return nesting ? nullptr : it->second;

  ContentErrors errs;
  std::shared_ptr<Template> t;
  // The compiled template (or its errors) is what stays cached; the parse tree, the
  // larger of the two, is only held while compiling, unless someone asked for it.
  CachedDocument transient;
  const Document* doc = nullptr;
  // `doc` points into either the cached document or `transient`, so `transient` has to stay in
  // scope until compiling is done.
  if (auto it = documents_.find(path); it != documents_.end()) {
    errs = it->second.errors;
    doc = it->second.doc.get();
  } else {
    transient = readDocument(path);
    errs = std::move(transient.errors);
    doc = transient.doc.get();
  }
  if (doc) {
    std::string kind = doc->kind();
    if (kind != "Template" && kind != "Scene") {
      errs.push_back(doc->error("/kind", fmt::format("'{}' is a {}, not a template", path, kind)));
    } else {
      t = std::make_shared<Template>();
      t->path_ = std::string(path);
      // Registered before the compiler runs, so that nested documents can detect a cycle, and
      // removed straight after it.
      compiling_[t->path_] = t;
      TemplateCompiler(*this, *doc, errs).compile(*t);
      compiling_.erase(t->path_);
    }
  }
  // Any error, from reading or from compiling, rejects the whole template, so callers never
  // receive one that is partly valid.
  if (!errs.empty()) {
    t.reset();
    // An asset field may have been handed the unfinished template; it must not stay cached.
    assets_.erase({std::type_index(typeid(Template)), std::string(path)});
  }
  if (t) assetPaths_[t.get()] = std::string(path);
  if (errors) errors->insert(errors->end(), errs.begin(), errs.end());
  templates_.insert_or_assign(std::string(path), CachedTemplate{t, std::move(errs)});
  return t;
}

// ---- Instantiation -------------------------------------------------------------

Object* Template::instantiate(World& world, Object* parent, ContentErrors* errors) const {
  std::vector<Object*> roots;
  if (!instantiateRoots(world, parent, &roots, errors) || roots.empty()) return nullptr;
  return roots.front();
}

// Works in passes: layer names, then objects and components, then field values, then active flags.
// `roots` is appended to on success only, and a failure leaves the world without new objects.
bool Template::instantiateRoots(World& world, Object* parent, std::vector<Object*>* roots,
                                ContentErrors* errors) const {
  if (nodes_.empty()) return false;
  const size_t n = nodes_.size();
  // The layer table belongs to the world, so layer names are the one thing checked here,
  // before anything is created.
  std::vector<int> layers(n, 0);
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    const NodeDef& d = nodes_[i];
    layers[i] = d.layer;
    if (d.layerName.empty()) continue;
    layers[i] = world.layerFromName(d.layerName);
    if (layers[i] < 0) {
      ok = false;
      if (errors)
        errors->push_back({d.layerSource->file, d.layerSource->place, d.layerSource->line,
                           fmt::format("unknown layer '{}'", d.layerName)});
    }
  }
  if (!ok) return false;

  // Both tables are indexed like nodes_, so relative references lead straight to the live objects.
  // A scene's synthetic node 0 never gets an object and stays null.
  std::vector<Object*> objects(n, nullptr);
  std::vector<std::vector<Component*>> components(n);
  std::function<void(int)> build = [&](int i) {
    const NodeDef& d = nodes_[i];
    Object* o = objects[i];
    if (!d.tag.empty()) o->setTag(d.tag);
    o->setLayer(layers[i]);
    o->transform().setLocalPosition(d.position);
    o->transform().setLocalEulerAngles(d.rotation);
    o->transform().setLocalScale(d.scale);
    o->dontDestroyOnLoad = d.dontDestroyOnLoad;
    for (const ComponentDef& cd : d.components) {
      std::unique_ptr<Component> c = (*cd.factory)();
      Component* raw = c.get();
      o->attachComponent(std::move(c));
      if (!cd.enabled) raw->setEnabled(false);
      // Recorded in list order, whether enabled or not, since the stored "$comp" numbers count
      // disabled components too.
      components[i].push_back(raw);
    }
    for (int c : d.children) {
      // The object must exist and be in the table before build() runs for it, as build() reads it
      // from there. Parents are created before their children.
      objects[c] = world.createObject(nodes_[c].name, o);
      build(c);
    }
  };
  std::vector<int> rootIndices = isScene() ? nodes_[0].children : std::vector<int>{0};
  std::vector<Object*> built;
  for (int r : rootIndices) {
    objects[r] = world.createObject(nodes_[r].name, parent);
    // Construction stays open for every root until all fields and active flags are set, so the
    // endConstruction calls come last. Ending one root early would leave its references to later
    // roots unset at that point.
    world.beginConstruction(objects[r]);
    built.push_back(objects[r]);
    build(r);
  }
  // Fields last, so references can point anywhere in the tree.
  for (size_t i = 0; i < n; ++i) {
    for (size_t k = 0; k < components[i].size(); ++k) {
      FieldReader reader(nodes_[i].components[k], static_cast<int>(i), objects, components);
      components[i][k]->reflect(reader);
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (objects[i] && !nodes_[i].active) objects[i]->setActive(false);
  for (Object* o : built) world.endConstruction(o);
  if (roots) roots->insert(roots->end(), built.begin(), built.end());
  return true;
}

}  // namespace eng
