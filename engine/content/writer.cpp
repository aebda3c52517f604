/*
 * Writes live objects as JSON in the document format. writeObject starts a depth-first walk in
 * writeNode, which records each object's own settings, then its components, then its children.
 * Each component goes through writeFields, where its reflect call hands the designer fields to a
 * FieldWriter that adds them to one JSON value. The object the walk started from is passed down
 * unchanged, so references anywhere in the tree are written relative to it and not to the node
 * that holds them.
 */
#include "engine/content/writer.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/content/library.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace eng {

using nlohmann::json;

namespace {

// The shortest decimal that reads back as the same float, so reports show 0.1, not
// 0.10000000149011612.
json number(float f) {
  // fmt prints the fewest digits that identify the float, and parsing that text as a double keeps
  // them: 0.1f becomes "0.1", then the double 0.1. Storing the float directly would widen it and
  // bring the long tail back.
  return json(std::stod(fmt::format("{}", f)));
}

// The index of an entry is the number of steps up from `o`, which relativePath uses as its count
// of "..". A null `o` gives an empty list.
std::vector<const Object*> chain(const Object* o) {
  std::vector<const Object*> out;
  for (; o; o = o->parent()) out.push_back(o);
  return out;  // o, parent, ..., scene root
}

// Path from `from` to `to` through their closest common ancestor; none if unrelated.
std::optional<std::string> relativePath(const Object* from, const Object* to) {
  // Needed as a special case: the loops below would match at u = 0, d = 0 and produce an empty
  // string.
  if (from == to) return std::string(".");
  std::vector<const Object*> up = chain(from);
  std::vector<const Object*> down = chain(to);
  // The first match is the closest common ancestor, since `up` is searched from the nearest object
  // outwards. From Body/Arm to Body/Leg/Foot, `up` is Arm, Body and `down` is Foot, Leg, Body;
  // they meet at u = 1, d = 2, giving one ".." and then Leg and Foot: "../Leg/Foot".
  for (size_t u = 0; u < up.size(); ++u) {
    for (size_t d = 0; d < down.size(); ++d) {
      if (up[u] != down[d]) continue;
      std::vector<std::string_view> steps(u, "..");
      for (size_t k = d; k-- > 0;) steps.push_back(down[k]->name());
      return fmt::format("{}", fmt::join(steps, "/"));
    }
  }
  // The two chains share no object, so they end in different roots; objectRef then writes the
  // target as outside.
  return std::nullopt;
}

// Visitor that copies each field it is shown into the JSON value `out_` points at. That is the
// fields object at first, and an array for as long as a list is being visited.
class FieldWriter final : public FieldVisitor {
 public:
  FieldWriter(json& out, const Object* root, const ContentLibrary* library)
      : out_(&out), root_(root), library_(library) {}

  void visit(const char* name, bool& v) override { put(name, v); }
  void visit(const char* name, int& v) override { put(name, v); }
  void visit(const char* name, float& v) override { put(name, number(v)); }
  void visit(const char* name, std::string& v) override { put(name, v); }
  // A braced list that starts with a number becomes a JSON array; the {"ref", ...} pairs further
  // down become objects because their first item is a string.
  void visit(const char* name, Vec2& v) override { put(name, json{number(v.x), number(v.y)}); }
  void visit(const char* name, Vec3& v) override {
    put(name, json{number(v.x), number(v.y), number(v.z)});
  }
  void visit(const char* name, Vec4& v) override {
    put(name, json{number(v.x), number(v.y), number(v.z), number(v.w)});
  }
  void visit(const char* name, Quat& v) override {
    put(name, json{number(v.x), number(v.y), number(v.z), number(v.w)});
  }
  void visitObject(const char* name, Ref<Object>& v) override { put(name, objectRef(v.get())); }
  void visitComponent(const char* name, const ComponentSlot& slot) override {
    Component* c = slot.get();
    if (!c) {
      put(name, nullptr);
      return;
    }
    json j = objectRef(&c->object());
    // Position among the object's components with the same type name, counted in list order from
    // 0. The first is written as the bare type, the second as "Type[1]", the third as "Type[2]".
    size_t index = 0;
    for (auto& other : c->object().components()) {
      if (other.get() == c) break;
      if (std::string_view(other->typeName()) == c->typeName()) ++index;
    }
    j["component"] =
        index == 0 ? std::string(c->typeName()) : fmt::format("{}[{}]", c->typeName(), index);
    put(name, j);
  }
  void visitAsset(const char* name, const AssetSlot& slot) override {
    std::shared_ptr<void> a = slot.get();
    if (!a) {
      put(name, nullptr);
      return;
    }
    // An asset without a known path gives {"asset": null}, which stays distinct from the plain
    // null written above for a field that holds nothing.
    std::string path = library_ ? library_->assetPath(a.get()) : std::string();
    put(name, json{{"asset", path.empty() ? json(nullptr) : json(path)}});
  }
  void visitList(const char* name, const ListSlot& slot) override {
    json arr = json::array();
    // Elements are visited through this same writer, so `out_` is pointed at the array while they
    // run and restored before the list itself is stored. The saved pointer lives on the stack, so
    // a list inside a list unwinds correctly.
    json* saved = out_;
    out_ = &arr;
    for (size_t i = 0, n = slot.size(); i < n; ++i) slot.visitElement(*this, i, name);
    out_ = saved;
    put(name, std::move(arr));
  }

 private:
  // Array elements are appended in visiting order and their name is dropped; in an object the name
  // is the key, and a repeated name overwrites the earlier value.
  void put(const char* name, json v) {
    if (out_->is_array())
      out_->push_back(std::move(v));
    else
      (*out_)[name] = std::move(v);
  }

  json objectRef(const Object* o) const {
    if (!o) return nullptr;
    // A target in another tree cannot be reached by a relative path, so it gets a null ref plus
    // its full path for the reader.
    if (root_)
      if (auto p = relativePath(root_, o)) return json{{"ref", *p}};
    return json{{"ref", nullptr}, {"outside", o->path()}};
  }

  json* out_;
  const Object* root_;
  const ContentLibrary* library_;
};

}  // namespace

json writeFields(Component& component, const Object* root, const ContentLibrary* library) {
  json out = json::object();
  // Without a root, references are relative to the component's own object, so "." means the object
  // that holds it.
  FieldWriter w(out, root ? root : &component.object(), library);
  component.reflect(w);
  return out;
}

namespace {
json writeNode(const Object& o, const Object& root, const ContentLibrary* library) {
  const Transform& t = o.transform();
  Vec3 p = t.localPosition(), r = t.localEulerAngles(), s = t.localScale();
  // The layer is written by name, or as its number when the world has no name for it.
  json j = {
      {"name", o.name()},
      {"tag", o.tag()},
      {"layer", o.world().layerName(o.layer()).empty() ? json(o.layer())
                                                       : json(o.world().layerName(o.layer()))},
      {"active", o.activeSelf()},
      {"position", {number(p.x), number(p.y), number(p.z)}},
      {"rotation", {number(r.x), number(r.y), number(r.z)}},
      {"scale", {number(s.x), number(s.y), number(s.z)}}};
  // From here on, keys are written only when they differ from the defaults in NodeDef and
  // ComponentDef: false for this flag, true for `enabled`, and empty lists.
  if (o.dontDestroyOnLoad) j["dontDestroyOnLoad"] = true;
  json comps = json::array();
  for (auto& c : o.components()) {
    json cj = {{"type", c->typeName()}};
    if (!c->enabled()) cj["enabled"] = false;
    json fields = writeFields(*c, &root, library);
    if (!fields.empty()) cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  json children = json::array();
  for (Object* ch : o.children()) children.push_back(writeNode(*ch, root, library));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}
}  // namespace

json writeObject(const Object& object, const ContentLibrary* library) {
  return writeNode(object, object, library);
}

}  // namespace eng
