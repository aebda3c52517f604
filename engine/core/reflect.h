// Reflected designer fields.
//
// A component lists the fields a designer sets on it by name, once, in
// Component::reflect(). Content loading, the inspector and reports all walk
// that list through a FieldVisitor; the component never knows which one.
//
//   void reflect(eng::FieldVisitor& v) override {
//     eng::field(v, "force", force);
//     eng::field(v, "player", player);        // Ref<Object> or Ref<SomeComponent>
//     eng::field(v, "hitClips", hitClips);    // std::vector<std::shared_ptr<AudioClip>>
//   }
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {

class Object;
class Component;

/// A reference-to-component field, type-erased. set() refuses a component of the wrong type.
struct ComponentSlot {
  std::type_index type;
  std::function<Component*()> get;
  std::function<bool(Component*)> set;
};

/// A reference-to-asset field (material, mesh, clip, template...), type-erased by asset type.
struct AssetSlot {
  std::type_index type;
  std::function<std::shared_ptr<void>()> get;
  std::function<void(std::shared_ptr<void>)> set;
};

class FieldVisitor;

/// A list field, type-erased: the visitor resizes it and visits element i under a name.
struct ListSlot {
  std::function<size_t()> size;
  std::function<void(size_t)> resize;
  std::function<void(FieldVisitor&, size_t index, const char* name)> visitElement;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void visit(const char* name, bool& v) = 0;
  virtual void visit(const char* name, int& v) = 0;
  virtual void visit(const char* name, float& v) = 0;
  virtual void visit(const char* name, std::string& v) = 0;
  virtual void visit(const char* name, Vec2& v) = 0;
  virtual void visit(const char* name, Vec3& v) = 0;
  virtual void visit(const char* name, Vec4& v) = 0;  // also colours
  virtual void visit(const char* name, Quat& v) = 0;
  virtual void visitObject(const char* name, Ref<Object>& v) = 0;
  virtual void visitComponent(const char* name, const ComponentSlot& slot) = 0;
  virtual void visitAsset(const char* name, const AssetSlot& slot) = 0;
  virtual void visitList(const char* name, const ListSlot& slot) = 0;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};

/// Visits one designer field of any supported type.
template <class T>
void field(FieldVisitor& v, const char* name, T& value) {
  if constexpr (std::is_same_v<T, Ref<Object>>) {
    v.visitObject(name, value);
  } else if constexpr (IsRef<T>::value) {
    using C = typename IsRef<T>::Target;
    v.visitComponent(name, ComponentSlot{std::type_index(typeid(C)),
                                         [&value]() -> Component* { return value.get(); },
                                         [&value](Component* c) {
                                           if (c == nullptr) {
                                             value.reset();
                                             return true;
                                           }
                                           auto* typed = dynamic_cast<C*>(c);
                                           if (typed == nullptr) return false;
                                           value = Ref<C>(typed);
                                           return true;
                                         }});
  } else if constexpr (IsSharedPtr<T>::value) {
    using A = typename IsSharedPtr<T>::Target;
    v.visitAsset(name, AssetSlot{std::type_index(typeid(A)),
                                 [&value]() { return std::static_pointer_cast<void>(value); },
                                 [&value](std::shared_ptr<void> p) {
                                   value = std::static_pointer_cast<A>(std::move(p));
                                 }});
  } else if constexpr (IsVector<T>::value) {
    v.visitList(
        name,
        ListSlot{[&value]() { return value.size(); }, [&value](size_t n) { value.resize(n); },
                 [&value](FieldVisitor& fv, size_t i, const char* n) { field(fv, n, value[i]); }});
  } else if constexpr (std::is_enum_v<T>) {
    int tmp = static_cast<int>(value);
    v.visit(name, tmp);
    value = static_cast<T>(tmp);
  } else {
    v.visit(name, value);
  }
}

}  // namespace eng
