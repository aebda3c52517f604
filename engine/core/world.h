// The world: every live object, the clocks, the systems, and the frame loop.
//
// One frame (World::step):
//   1. clocks advance (scaled delta capped at Time::maximumDeltaTime)
//   2. System::beginFrame           input is read here
//   3. pending start hooks
//   4. physics steps, while the scaled accumulator holds a whole step:
//        Component::fixedUpdate -> System::fixedStep (simulate, then contact and
//        trigger events) -> routines waiting for a physics step
//   5. pending start hooks, then Component::update
//   6. scheduled calls that are due, then routines that are due
//   7. System::afterUpdate          tweens advance here
//   8. Component::lateUpdate, then System::lateUpdate
//   9. deferred destroys that are due, then a requested scene load
//  10. System::render, with the objects that move in physics steps drawn between
//      their last two steps (see "Drawing between steps")
// Objects created during a frame get their start hook at step 3 or 5 of the frame
// after they were enabled (or this frame's step 5 when created before it).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"

namespace eng {

class World;

namespace detail {
inline size_t nextTypeSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}
/// A small dense number per C++ type, for per-type tables indexed without hashing.
template <class T>
size_t typeSlot() {
  static const size_t slot = nextTypeSlot();
  return slot;
}
}  // namespace detail

/// A backend or service the frame loop drives (physics, renderer, input, tweens...).
/// Hooks default to nothing. Systems are called in the order they were added.
class System {
 public:
  virtual ~System() = default;
  virtual void beginFrame(World&) {}
  /// One physics step of `dt` scaled seconds.
  virtual void fixedStep(World&, float /*dt*/) {}
  virtual void afterUpdate(World&) {}
  virtual void lateUpdate(World&) {}
  virtual void render(World&) {}
  /// An object is about to be freed (after its onDestroy hooks).
  virtual void objectDestroyed(World&, Object&) {}
  /// A component is about to be freed (after its onDestroy hook).
  virtual void componentDestroyed(World&, Component&) {}
  /// Just before the objects of a scene are destroyed by loadScene.
  virtual void sceneUnloading(World&) {}
  /// After the old scene's objects are gone (their destroy hooks have run), just before
  /// the new scene's builder makes its objects: the world as the new scene starts from.
  virtual void sceneBuilding(World&) {}
};

/// Builds the objects of one scene into the world (from content, or code in tests).
using SceneBuilder = std::function<void(World&)>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- Time -------------------------------------------------------------------
  Time& time() { return time_; }
  const Time& time() const { return time_; }

  /// Runs one frame of `realSeconds` real time (see the order above).
  void step(float realSeconds);
  /// Runs `frames` frames of `realSeconds` each.
  void run(int frames, float realSeconds);
  /// Seconds of scaled time not yet consumed by physics steps.
  double fixedAccumulator() const { return accumulator_; }
  /// For a world that takes up another's clocks (Time is settable through time()).
  void setFixedAccumulator(double seconds) { accumulator_ = seconds; }

  // ---- Holding ----------------------------------------------------------------------
  /// Holds the world where it is: until release(), step() counts the frame
  /// (frameCount, so frame-numbered input goes on) and calls `frame` with its real
  /// seconds instead of running one, so no clock, physics step, hook, scheduled call,
  /// routine or tween moves. What is shown over a held world (a modal screen) runs in
  /// `frame`, reading this world's systems as it needs. A hold set inside a frame takes
  /// effect from the next one; a new hold replaces the old.
  void hold(std::function<void(float)> frame) { hold_ = std::move(frame); }
  void release() { hold_ = nullptr; }
  bool held() const { return static_cast<bool>(hold_); }

  // ---- Drawing between steps --------------------------------------------------------
  /// Physics moves things in whole steps while frames fall anywhere between them, so a
  /// thing drawn where the last step left it stands still for a frame now and then and
  /// jumps in the next. An object on this list is drawn where it is at the frame's
  /// time: the motion its last step gave it (world position and rotation, from just
  /// before the step's hooks to just after its events) is taken back by the part of a
  /// step the frame's time has not reached (stepFraction). Only System::render sees
  /// the drawn pose; game code, physics, queries and every other hook see the stepped
  /// one, so the simulation is the same with drawing between steps on or off. A step
  /// that moves an object farther than kStepJump is a teleport, drawn at once.
  /// Rigidbodies put themselves on the list while enabled.
  void drawBetweenSteps(Object& o, bool on = true);
  bool drawsBetweenSteps(const Object& o) const { return o.betweenSteps_; }
  /// Off: everything is drawn where the last step left it (on by default).
  void setStepInterpolation(bool on) { interpolate_ = on; }
  bool stepInterpolation() const { return interpolate_; }
  /// How far the frame's time has come from the last physics step towards the next,
  /// 0..1: the accumulator over the step length.
  float stepFraction() const;
  static constexpr float kStepJump = 1.5f;

  // ---- Objects ----------------------------------------------------------------
  /// A new object, root-level unless a parent is given. Active, at the origin.
  Object* createObject(std::string name, Object* parent = nullptr);
  /// Copies an object and its subtree (components that can clone are copied, Refs
  /// that point inside the copied subtree are re-pointed into the copy).
  Object* instantiate(const Object& original, Object* parent = nullptr);
  /// Marks an object (with its subtree) for destruction at the end of this frame,
  /// or of the frame where `delaySeconds` of scaled time have passed.
  void destroy(Object* obj, float delaySeconds = 0.0f);
  void destroy(Component* c, float delaySeconds = 0.0f);
  /// Destroys now. Only for tests and teardown; never from a hook.
  void destroyImmediate(Object* obj);

  /// Builds a subtree without running any hooks; endConstruction(root) then runs
  /// awake for the whole tree, then enable, as one template instantiation does.
  void beginConstruction(Object* root);
  void endConstruction(Object* root);

  std::vector<Object*> rootObjects() const;
  /// Every live object (including inactive, excluding those already flushed).
  std::vector<Object*> allObjects() const;
  /// A root-level object by path ("Canvas/Panel"), active or not.
  Object* find(std::string_view path) const;
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findObjectsWithTag(std::string_view tag) const;

  /// The first component of type T on an active object (any object with
  /// includeInactive), enabled or not. Walks the whole world: for start-up, not frames.
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (auto& [id, o] : objects_)
      if (!o->pendingDestroy_ && (includeInactive || o->activeInHierarchy()))
        if (auto* t = o->template getComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& [id, o] : objects_)
      if (!o->pendingDestroy_ && (includeInactive || o->activeInHierarchy()))
        for (auto* t : o->template getComponents<T>()) out.push_back(t);
    return out;
  }

  /// The enabled components of type T (derived types included) on objects active in
  /// the hierarchy, in the order findObjectsOfType gives (objects by creation, then
  /// components by when they were added). Kept up to date on enable and disable, so
  /// a frame pays for what is active, not for the size of the world. A copy: safe
  /// to walk while hooks enable, disable or destroy.
  template <class T>
  std::vector<T*> activeComponents() const {
    std::vector<T*> out;
    activeComponentsInto(out);
    return out;
  }
  /// activeComponents into the caller's list (cleared first), so a caller that keeps
  /// its list from frame to frame allocates nothing once it is large enough.
  template <class T>
  void activeComponentsInto(std::vector<T*>& out) const {
    const std::vector<Component*>& items = activeListOf<T>();
    out.clear();
    out.reserve(items.size());
    for (Component* c : items) out.push_back(static_cast<T*>(c));
  }
  /// The first active component of type T for which pred holds, or nullptr; walks the
  /// list in place, so pred must not enable, disable or destroy anything.
  template <class T, class Pred>
  T* findActive(Pred&& pred) const {
    for (Component* c : activeListOf<T>())
      if (pred(*static_cast<T*>(c))) return static_cast<T*>(c);
    return nullptr;
  }

  // ---- Layers and tags ----------------------------------------------------------
  /// -1 when the name is not a layer.
  int layerFromName(std::string_view name) const;
  const std::string& layerName(int layer) const;
  void setLayerName(int layer, std::string name);

  // ---- Scenes -----------------------------------------------------------------
  void setSceneBuilder(int buildIndex, std::string name, SceneBuilder builder);
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  /// Requests a scene load at the end of this frame: every object not marked
  /// dontDestroyOnLoad is destroyed, then the scene's builder runs.
  void loadScene(int buildIndex);
  /// Does the load now (start-up, tests).
  void loadSceneNow(int buildIndex);
  /// A loadScene request is waiting for the end of this frame.
  bool sceneLoadRequested() const { return requestedScene_ >= 0; }
  int activeSceneIndex() const { return activeScene_; }
  std::string activeSceneName() const;

  // ---- Systems and services ------------------------------------------------------
  /// Adds a service of any type, owned by the world. A System is also driven by the
  /// frame loop. Services are freed in reverse order, after all objects.
  template <class T>
  T* add(std::unique_ptr<T> service) {
    T* raw = service.get();
    if constexpr (std::is_base_of_v<System, T>) systems_.push_back(raw);
    const size_t slot = detail::typeSlot<T>();
    if (serviceSlots_.size() <= slot) serviceSlots_.resize(slot + 1, nullptr);
    serviceSlots_[slot] = raw;
    services_.emplace_back(service.release(), [](void* p) { delete static_cast<T*>(p); });
    return raw;
  }
  template <class T, class... Args>
  T* emplace(Args&&... args) {
    return add(std::make_unique<T>(std::forward<Args>(args)...));
  }
  /// The service registered as exactly T, or nullptr.
  template <class T>
  T* get() const {
    const size_t slot = detail::typeSlot<T>();
    return slot < serviceSlots_.size() ? static_cast<T*>(serviceSlots_[slot]) : nullptr;
  }

  // ---- Routines and scheduled calls (used by Component) --------------------------
  RoutineId startRoutine(Component& owner, Routine r);
  void stopRoutine(RoutineId id);
  void stopRoutinesOf(const Component& owner);
  bool isRoutineRunning(RoutineId id) const;
  void schedule(Component& owner, std::string_view method, float delay, float repeat);
  void cancelScheduled(const Component& owner, std::string_view method);    // "" = all
  bool isScheduled(const Component& owner, std::string_view method) const;  // "" = any

  // ---- Internal, for Object and Component ----------------------------------------
  void componentAttached(Component& c);
  void setComponentEnabled(Component& c, bool enabled);
  void objectActiveChanged(Object& o, bool wasActive);

 private:
  struct Routine_ {
    RoutineId id;
    Ref<Component> owner;
    Routine::Handle handle;
    bool running = false;  // inside resume right now
    bool cancelled = false;
  };
  struct Scheduled {
    Ref<Component> owner;
    std::string method;
    double due;
    float repeat;  // <= 0: once
    bool cancelled = false;
  };
  struct PendingDestroy {
    Ref<Object> object;
    Ref<Component> component;
    double due;
  };
  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };

  // Enabled components on active objects: all of them, and one list per type asked
  // for through activeComponents. Each list is sorted by (object id, component seq).
  struct ActiveList {
    bool (*matches)(const Component&) = nullptr;
    std::vector<Component*> items;
    // While a hook pass walks the list it stays as it is: what is enabled or disabled
    // meanwhile is put in (or taken out) when the walk ends, in order.
    bool walking = false;
    std::vector<std::pair<Component*, bool>> deferred;  // (component, added)
  };
  // Per dynamic component type: whether it belongs in each typed list (by type slot;
  // -1 not known yet).
  struct ComponentKind {
    std::vector<signed char> inList;
  };
  const std::vector<Component*>& activeList(size_t slot, bool (*matches)(const Component&)) const;
  template <class T>
  const std::vector<Component*>& activeListOf() const {
    return activeList(detail::typeSlot<T>(), [](const Component& c) {
      if constexpr (std::is_base_of_v<T, Component>)
        return true;
      else
        return dynamic_cast<const T*>(&c) != nullptr;
    });
  }
  ActiveList& activeListFor(size_t slot, bool (*matches)(const Component&)) const;
  ComponentKind& kindOf(Component& c) const;
  void addActive(Component& c);
  void removeActive(Component& c);

  std::vector<Object*> orderedObjects() const;
  void runStarts();
  // Walks the active components whose type overrides the hook, in place: nothing is
  // copied, and what hooks enable meanwhile waits for the next pass.
  template <class Hook, class Fn>
  void forEachActiveComponent(Fn&& fn);
  void fixedPhase();
  void recordStepStart();
  void recordStepEnd();
  void placeForDrawing();
  void restoreAfterDrawing();
  void runScheduled();
  void runRoutines(bool fixedStepOnly);
  void resume(Routine_& r);
  void flushDestroys(bool all);
  void freeObject(Object* o);
  void callAwakeAndEnable(Object& root);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void unloadScene();

  Time time_;
  double accumulator_ = 0.0;
  uint64_t nextObjectId_ = 1;
  std::map<uint64_t, std::unique_ptr<Object>> objects_;  // by creation order
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Routine_> routines_;
  unsigned long long nextRoutineId_ = 1;
  std::vector<Scheduled> scheduled_;
  std::vector<PendingDestroy> pendingDestroy_;
  std::vector<std::string> layerNames_;
  std::vector<SceneEntry> scenes_;
  int activeScene_ = -1;
  int requestedScene_ = -1;
  std::vector<System*> systems_;
  // Owned in insertion order and freed in reverse, after every object.
  std::vector<std::unique_ptr<void, void (*)(void*)>> services_;
  std::vector<void*> serviceSlots_;  // by detail::typeSlot
  bool inConstruction_ = false;
  uint64_t nextComponentSeq_ = 1;
  std::vector<Component*> active_;
  mutable std::vector<std::unique_ptr<ActiveList>> activeLists_;  // by type slot
  mutable std::unordered_map<std::type_index, ComponentKind> kinds_;

  // Objects drawn between steps: their world pose before and after the last step.
  struct Stepped {
    Object* object = nullptr;
    Vec3 before{0.0f}, after{0.0f};
    Quat beforeRotation = quatIdentity(), afterRotation = quatIdentity();
    uint64_t afterVersion = 0;  // worldVersion when `after` was read
    bool moved = false;         // the last step moved it
    int depth = 0;
    Vec3 now{0.0f};  // the pose at drawing time, read before any is placed
    Quat nowRotation = quatIdentity();
  };
  std::vector<Stepped> stepped_;
  std::vector<uint32_t> drawn_;  // indices into stepped_ placed for this frame, parents first
  bool interpolate_ = true;
  std::function<void(float)> hold_;
};

}  // namespace eng
