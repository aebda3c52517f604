// Scene objects and their transforms.
//
// An Object has a name, a tag, a layer (0..31), an active flag, a parent, ordered
// children, a transform and components. Objects are created and destroyed only
// through their World; destruction is deferred to the end of the frame, after which
// every Ref to the object or its components reads as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {

class World;
class Object;
class Component;

namespace detail {
/// A small dense number for a dynamic type, the same on every thread.
size_t dynamicTypeIndex(const std::type_info& type);

/// `c` as a T, or nullptr when it is not one: dynamic_cast's answer, kept per dynamic
/// type (found by the component's own type number, not by a search). A cast that
/// fails compares type names all the way up the hierarchy, and frame code asks the
/// same few questions of the same few types every frame.
template <class T, class C>
T* componentAs(C* c) {
  if (c == nullptr) return nullptr;
  struct Known {
    signed char is = -1;    // -1 not asked yet
    std::ptrdiff_t offset;  // of the T from `c` (negative when T comes first)
  };
  thread_local std::vector<Known> known;
  const size_t index = c->dynamicTypeIndex();
  if (index >= known.size()) known.resize(index + 1, Known{-1, 0});
  Known& k = known[index];
  char* base = reinterpret_cast<char*>(const_cast<std::remove_const_t<C>*>(c));
  if (k.is >= 0) return k.is ? reinterpret_cast<T*>(base + k.offset) : nullptr;
  T* t = dynamic_cast<T*>(c);
  k.is = t != nullptr ? 1 : 0;
  k.offset = t ? reinterpret_cast<const char*>(t) - base : 0;
  return t;
}
}  // namespace detail

/// Position, rotation and scale relative to the parent (local) or the world.
/// Lives inside its Object; get it with Object::transform().
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& object() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(Vec3 degrees);

  Vec3 position() const;
  Quat rotation() const;
  /// World scale, ignoring rotation-induced shear.
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 degrees);
  /// Sets world position and rotation in one go (what physics writes back).
  void setPositionAndRotation(Vec3 p, Quat q);

  Mat4 localMatrix() const;
  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const;
  Vec3 inverseTransformDirection(Vec3 world) const;
  /// +z, +x and +y of this transform in world space.
  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;
  void translate(Vec3 delta, bool worldSpace = false);
  void rotate(Vec3 eulerDegrees, bool worldSpace = false);
  void lookAt(Vec3 worldTarget, Vec3 up = Vec3(0, 1, 0));

  /// Changes whenever this transform or any ancestor's changes; lets caches
  /// (physics bodies, render bounds) notice moves made by game code.
  uint64_t worldVersion() const;
  /// worldVersion, and also changing while a frame is drawn with this transform or an
  /// ancestor placed between two physics steps (World, "Drawing between steps"): for
  /// caches of what is drawn, such as render bounds.
  uint64_t drawVersion() const;

 private:
  friend class Object;
  friend class World;
  void touch();
  // The drawing pass: the world pose to draw at, kept only until restoreDrawPose. The
  // local pose is saved and put back bit for bit and worldVersion never moves, so
  // game code and physics never see the drawn pose.
  void setDrawPose(Vec3 worldPosition, Quat worldRotation);
  void restoreDrawPose();
  // The world pose is computed on demand and kept until this transform or an
  // ancestor changes. A clean transform always has clean ancestors, so marking
  // stops at the first transform that is already stale.
  void markStale();
  void refresh() const;

  Object& owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = quatIdentity();
  Vec3 localScale_{1.0f};
  uint64_t version_ = 1;
  uint64_t drawSerial_ = 0;
  bool drawPosed_ = false;
  Vec3 savedLocalPosition_{0.0f};
  Quat savedLocalRotation_ = quatIdentity();
  mutable bool stale_ = true;
  mutable Mat4 world_{1.0f};
  mutable Quat worldRotation_ = quatIdentity();
  mutable Vec3 worldScale_{1.0f};
};

class Object : public Lifetime {
 public:
  Object(World& world, std::string name);
  ~Object() override;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  /// Layer index 0..31; names live in the World's layer table.
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  /// Active and every ancestor active (kept up to date by setActive and setParent).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Runs enable/disable hooks on every component whose effective state changes.
  void setActive(bool active);

  /// Survives World::loadScene. Only meaningful on a root object.
  bool dontDestroyOnLoad = false;

  Object* parent() const { return parent_; }
  Object* root();
  const std::vector<Object*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Object* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  /// Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
  void setParent(Object* newParent, bool worldPositionStays = true);
  /// Finds a descendant by a slash-separated path of names ("room/wall-Left"),
  /// inactive ones included. nullptr when any step is missing.
  Object* find(std::string_view path) const;
  /// Depth-first search of the whole subtree (this object excluded) by name.
  Object* findDeep(std::string_view name) const;
  bool isChildOf(const Object* ancestor) const;
  /// Path from the root, for messages: "Level-3/room/wall-Left".
  std::string path() const;
  /// Marked for destruction at the end of the frame (or after a delay).
  bool pendingDestroy() const { return pendingDestroy_; }

  /// Adds a component. On an object that is active in the hierarchy (and not under
  /// construction) its awake and enable hooks run before this returns.
  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attachComponent(std::move(c));
    return raw;
  }
  void attachComponent(std::unique_ptr<Component> c);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = detail::componentAs<T>(c.get()); t && !componentDying(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = detail::componentAs<T>(c.get()); t && !componentDying(c.get()))
        out.push_back(t);
    return out;
  }
  /// Calls fn(T&) for each of this object's components of type T, as getComponents
  /// lists them, without building the list: fn must not add or remove components.
  template <class T, class Fn>
  void forEachComponent(Fn&& fn) const {
    for (auto& c : components_)
      if (auto* t = detail::componentAs<T>(c.get()); t && !componentDying(c.get())) fn(*t);
  }
  /// This object first, then descendants depth-first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  /// getComponentsInChildren into the caller's list (cleared first).
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    collectInChildren<T>(out, includeInactive);
  }
  /// This object first, then ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;

  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    forEachComponent<T>([&](T& t) { out.push_back(&t); });
    for (auto* ch : children_) ch->collectInChildren<T>(out, includeInactive);
  }
  static bool componentDying(const Component* c);
  /// Recomputes activeInHierarchy for this object and its subtree.
  void refreshActive();

  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  bool constructing_ = false;  // set while a template is being built
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_{*this};
  uint64_t id_ = 0;
  bool betweenSteps_ = false;  // in the World's list of objects drawn between steps
};

// The null-safe forms, for an object that may be missing: a reference content left
// empty, or a handle whose object was destroyed. Missing reads as inactive, and
// switching a missing object on or off does nothing.

inline void setActive(Object* o, bool active) {
  if (o != nullptr) o->setActive(active);
}
inline void setActive(const Ref<Object>& o, bool active) {
  setActive(o.get(), active);
}
/// `o` is there and switched on itself (its parents aside).
inline bool activeSelf(const Object* o) {
  return o != nullptr && o->activeSelf();
}
inline bool activeSelf(const Ref<Object>& o) {
  return activeSelf(o.get());
}
/// `o` is there, switched on, and so is every parent of it.
inline bool activeInHierarchy(const Object* o) {
  return o != nullptr && o->activeInHierarchy();
}
inline bool activeInHierarchy(const Ref<Object>& o) {
  return activeInHierarchy(o.get());
}

}  // namespace eng
