// Components and their hooks.
//
// Hook order, for a component on an object that is active in the hierarchy:
//   awake        once, when the component first becomes part of an active hierarchy
//                (at addComponent, at the end of building a template, or at the first
//                activation of an object created inactive). All awakes of a template
//                run before any of its enables.
//   onEnable     after awake, and each time the component or its object becomes active.
//   start        once, before the component's first physics step or frame tick,
//                i.e. at the start of the next frame phase after it was enabled.
//   fixedUpdate  per physics step, before the physics world is stepped.
//   onCollision* / onTrigger*   after each physics step, for contacts that began,
//                continued or ended in it. Delivered to every component of the
//                object (enabled or not) while the object is active.
//   update       per frame, after the physics steps.
//   (scheduled calls, then routines, then tweens)
//   lateUpdate   per frame, after everything above.
//   onDisable    when the component or its object stops being active, and before
//                onDestroy if it was enabled.
//   onDestroy    at the end-of-frame flush of a destroy, if awake ran.
//
// Every hook may create and destroy objects (destruction is deferred), change the
// time scale and step length (they apply from the next step), start routines and
// schedule calls. Hooks never run on a component whose object is pending destroy
// after the flush.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"

namespace eng {

class FieldVisitor;
class Collider;
struct Collision;

/// Name -> call, one static table per class:
///   const eng::MethodTable* methods() const override {
///     static const eng::MethodTable t = {ENG_METHOD(Player, AllowSecondImpact)};
///     return &t;
///   }
using MethodTable = std::unordered_map<std::string_view, void (*)(Component&)>;
#define ENG_METHOD(Type, name)                                        \
  {                                                                   \
#name, [](::eng::Component & c) { static_cast<Type&>(c).name(); } \
  }

/// The per-frame hooks a component type overrides (bits of Component::frameHooks).
enum FrameHook : unsigned {
  kFixedUpdateHook = 1u,
  kUpdateHook = 2u,
  kLateUpdateHook = 4u,
  kAllFrameHooks = 7u,
};

class Component : public Lifetime {
 public:
  Component() = default;
  ~Component() override = default;
  /// Copies the designer state (the enabled flag); run state starts fresh.
  Component(const Component& other) : Lifetime(other), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;

  Object& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  World& world() const { return object_->world(); }
  const Time& time() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  /// Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Hooks (see the order above). Default: nothing.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionStay(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}

  /// Designer fields, by name (see reflect.h).
  virtual void reflect(FieldVisitor&) {}
  /// A copy of this component for instantiating a copy of its object; fields are
  /// copied, references fixed up by the caller. nullptr: the type cannot be copied.
  virtual std::unique_ptr<Component> clone() const { return nullptr; }
  /// The registered type name (content and reports use it).
  virtual const char* typeName() const { return "Component"; }
  /// Which of fixedUpdate, update and lateUpdate this type overrides (FrameHook
  /// bits): the frame loop walks only the components that have one to run.
  /// ENG_COMPONENT works it out; a type without it is walked for all three.
  virtual unsigned frameHooks() const { return kAllFrameHooks; }
  /// detail::dynamicTypeIndex of this component's type, looked up once.
  size_t dynamicTypeIndex() const {
    if (typeIndex_ == 0) typeIndex_ = detail::dynamicTypeIndex(typeid(*this)) + 1;
    return typeIndex_ - 1;
  }

  // Scheduled calls by method name, on scaled time. A class lists its callable
  // methods in methods() (see MethodTable); names not in the table are refused
  // with a log line.
  void invoke(std::string_view method, float delaySeconds);
  void invokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;
  bool isInvoking() const;
  /// Calls a listed method now. False (and a log line) when the name is not listed.
  bool callMethod(std::string_view method);
  /// The methods callable by name. Override to list a class's own (include the base's).
  virtual const MethodTable* methods() const { return nullptr; }

  // Routines (timed sequences), see routine.h.
  RoutineId startRoutine(Routine r);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  bool isRunning(RoutineId id) const;

 private:
  friend class Object;
  friend class World;

  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran and onDisable has not
  bool dying_ = false;
  uint64_t seq_ = 0;              // order of attachment, world-wide
  void* kind_ = nullptr;          // the World's record of this component's dynamic type
  mutable size_t typeIndex_ = 0;  // dynamicTypeIndex + 1; 0 not looked up yet
};

/// Declares typeName(), clone() and frameHooks() for a component type. Use inside
/// the class body. A hook counts as overridden when Type or a base between it and
/// Component declares it; a subclass that does not use the macro itself is walked
/// for every hook.
#define ENG_COMPONENT(Type)                                                                      \
 public:                                                                                         \
  static constexpr const char* kTypeName = #Type;                                                \
  const char* typeName() const override {                                                        \
    return kTypeName;                                                                            \
  }                                                                                              \
  unsigned frameHooks() const override {                                                         \
    if (typeid(*this) != typeid(Type)) return ::eng::kAllFrameHooks;                             \
    using Hook = void (::eng::Component::*)();                                                   \
    return (std::is_same_v<decltype(&Type::fixedUpdate), Hook> ? 0u : ::eng::kFixedUpdateHook) | \
           (std::is_same_v<decltype(&Type::update), Hook> ? 0u : ::eng::kUpdateHook) |           \
           (std::is_same_v<decltype(&Type::lateUpdate), Hook> ? 0u : ::eng::kLateUpdateHook);    \
  }                                                                                              \
  std::unique_ptr<::eng::Component> clone() const override {                                     \
    if constexpr (std::is_copy_constructible_v<Type>)                                            \
      return std::make_unique<Type>(*this);                                                      \
    else                                                                                         \
      return nullptr;                                                                            \
  }                                                                                              \
                                                                                                 \
 private:

}  // namespace eng
