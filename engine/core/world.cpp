/*
 * Drives a scene from frame to frame: it owns the objects, runs their components' hooks, resumes
 * coroutines, makes scheduled calls and frees what was destroyed. A component enters through
 * componentAttached, is woken and enabled, joins the sorted active lists, and waits in a queue
 * until runStarts lets it take part in per-frame passes. step() ties the parts together: clocks,
 * fixed steps, updates, deferred destruction, a requested scene change, then drawing. Hooks may
 * add, disable or destroy things while a pass is under way, so many loops here work on snapshots,
 * indices, ids or deferred edits.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/reflect.h"
#include "engine/platform/log.h"

namespace eng {

namespace {

// Slack in seconds for comparing a summed clock with a due time or a step length, so a sum that
// rounding leaves a hair short does not put the event off by a whole frame or step.
constexpr double kStepEpsilon = 1e-9;

// Appends in pre-order, each parent before its descendants. Callers use the result as a snapshot,
// so hooks can re-parent objects without upsetting the walk.
void collectSubtree(Object* o, std::vector<Object*>& out) {
  out.push_back(o);
  for (Object* c : o->children()) collectSubtree(c, out);
}

// Re-points Refs that target the original subtree into its copy.
class RemapVisitor final : public FieldVisitor {
 public:
  RemapVisitor(const std::unordered_map<const Object*, Object*>& objects,
               const std::unordered_map<const Component*, Component*>& components)
      : objects_(objects), components_(components) {}
  void visit(const char*, bool&) override {}
  void visit(const char*, int&) override {}
  void visit(const char*, float&) override {}
  void visit(const char*, std::string&) override {}
  void visit(const char*, Vec2&) override {}
  void visit(const char*, Vec3&) override {}
  void visit(const char*, Vec4&) override {}
  void visit(const char*, Quat&) override {}
  // Null and objects outside the copied subtree are not keys in the map, so such a Ref keeps the
  // value it was copied with.
  void visitObject(const char*, Ref<Object>& v) override {
    if (auto it = objects_.find(v.get()); it != objects_.end()) v = Ref<Object>(it->second);
  }
  void visitComponent(const char*, const ComponentSlot& slot) override {
    if (auto it = components_.find(slot.get()); it != components_.end()) slot.set(it->second);
  }
  void visitAsset(const char*, const AssetSlot&) override {}
  // Each element comes back to this visitor through field(), so lists of Refs are remapped too.
  // The size is read once because remapping never resizes a list.
  void visitList(const char* name, const ListSlot& slot) override {
    for (size_t i = 0, n = slot.size(); i < n; ++i) slot.visitElement(*this, i, name);
  }

 private:
  // Both maps are borrowed from the caller and must outlive the visitor.
  const std::unordered_map<const Object*, Object*>& objects_;
  const std::unordered_map<const Component*, Component*>& components_;
};

}  // namespace

// There is one slot per layer 0..31. Slots left unnamed here, such as 3, stay empty and are
// skipped by layerFromName.
World::World() : layerNames_(32) {
  layerNames_[0] = "Default";
  layerNames_[1] = "TransparentFX";
  layerNames_[2] = "Ignore Raycast";
  layerNames_[4] = "Water";
  layerNames_[5] = "UI";
}

// The order matters: suspended routine frames go first, while the components their locals may
// refer to still exist, and systems are told while every object is still intact.
World::~World() {
  // Teardown runs no game hooks: systems hear about every component so backends
  // can release what they hold, then everything is freed.
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  active_.clear();
  activeLists_.clear();
  for (auto& [id, obj] : objects_) {
    for (auto& c : obj->components_) {
      c->dying_ = true;
      for (System* s : systems_) s->componentDestroyed(*this, *c);
    }
    for (System* s : systems_) s->objectDestroyed(*this, *obj);
  }
  // Everything is marked dead before anything is freed, so a Ref read from some destructor is
  // empty even if its target has not been reached yet.
  for (auto& [id, obj] : objects_) {
    obj->markDead();
    for (auto& c : obj->components_) c->markDead();
  }
  objects_.clear();
  systems_.clear();
  serviceSlots_.clear();
  while (!services_.empty()) services_.pop_back();
}

// ---- Objects ---------------------------------------------------------------------

Object* World::createObject(std::string name, Object* parent) {
  auto obj = std::make_unique<Object>(*this, std::move(name));
  Object* raw = obj.get();
  // Ids rise in creation order and are the first sort key of the active lists, so older objects
  // get their per-frame hooks first.
  raw->id_ = nextObjectId_++;
  objects_.emplace(raw->id_, std::move(obj));
  if (parent) raw->setParent(parent, false);
  return raw;
}

// The copy stays parentless and marked as under construction until it is complete. Since the hook
// code looks for that mark on every ancestor, one flag on the root keeps the whole new tree quiet.
Object* World::instantiate(const Object& original, Object* parent) {
  std::unordered_map<const Object*, Object*> objMap;
  std::unordered_map<const Component*, Component*> compMap;
  std::vector<std::pair<const Object*, Object*>> order;

  // Copy the tree first without hooks, then fix references, then wake it.
  Object* root = createObject(original.name());
  root->constructing_ = true;
  std::function<void(const Object&, Object*)> copy = [&](const Object& src, Object* dst) {
    objMap[&src] = dst;
    order.emplace_back(&src, dst);
    dst->tag_ = src.tag_;
    dst->layer_ = src.layer_;
    // The flag is written directly rather than through setActive, which would run hooks;
    // refreshActive then brings the derived state into line.
    dst->activeSelf_ = src.activeSelf_;
    dst->refreshActive();
    dst->transform_.setLocalPosition(src.transform_.localPosition());
    dst->transform_.setLocalRotation(src.transform_.localRotation());
    dst->transform_.setLocalScale(src.transform_.localScale());
    for (auto& c : src.components_) {
      if (c->dying_) continue;
      // A component that cannot be cloned gets no entry in compMap, so the remap pass leaves
      // references to it alone.
      std::unique_ptr<Component> cc = c->clone();
      if (!cc) {
        logLine("instantiate: component {} on '{}' cannot be copied; left out", c->typeName(),
                src.path());
        continue;
      }
      // Recorded before the move below, which empties cc.
      compMap[c.get()] = cc.get();
      dst->attachComponent(std::move(cc));
    }
    for (Object* ch : src.children_) {
      if (ch->pendingDestroy_) continue;
      Object* d = createObject(ch->name());
      // Parented before its components are attached, so componentAttached finds the root's
      // construction mark when it walks up.
      d->setParent(dst, false);
      copy(*ch, d);
    }
  };
  copy(original, root);
  // A second pass is needed because a reference can point forward: a component on the root may
  // name a grandchild whose copy did not exist when the root was copied.
  RemapVisitor remap(objMap, compMap);
  for (auto& [src, dst] : order)
    for (auto& c : dst->components_) c->reflect(remap);
  // Parented while the construction mark is still set, so a change of active state caused by the
  // new parent runs no hooks. The copied local pose is kept.
  if (parent) root->setParent(parent, false);
  root->constructing_ = false;
  if (root->activeInHierarchy()) callAwakeAndEnable(*root);
  return root;
}

// Until endConstruction, components attached, enabled or activated anywhere under root only record
// their state; their awake and enable hooks wait.
void World::beginConstruction(Object* root) {
  if (root) root->constructing_ = true;
}

void World::endConstruction(Object* root) {
  if (!root) return;
  // Cleared before waking, so that components added by the awake hooks themselves are woken at
  // once instead of being taken for part of the construction.
  root->constructing_ = false;
  if (root->activeInHierarchy()) callAwakeAndEnable(*root);
}

// Only queues the request; the object keeps running until flushDestroys finds it due. A negative
// delay counts as zero. An object queued twice, or freed earlier with its parent, is skipped
// because the queued Ref reads empty by then.
void World::destroy(Object* obj, float delaySeconds) {
  if (!obj || !obj->alive()) return;
  pendingDestroy_.push_back({Ref<Object>(obj), {}, time_.time + std::max(0.0f, delaySeconds)});
}

void World::destroy(Component* c, float delaySeconds) {
  if (!c || !c->alive()) return;
  pendingDestroy_.push_back({{}, Ref<Component>(c), time_.time + std::max(0.0f, delaySeconds)});
}

// Frees at once instead of at the frame's end, so it must not be called from a per-frame hook:
// forEachActiveComponent walks raw pointers and counts on nothing being freed meanwhile.
void World::destroyImmediate(Object* obj) {
  if (!obj || !obj->alive()) return;
  freeObject(obj);
}

std::vector<Object*> World::orderedObjects() const {
  std::vector<Object*> out;
  out.reserve(objects_.size());
  for (auto& [id, o] : objects_)
    if (!o->pendingDestroy_) out.push_back(o.get());
  return out;
}

std::vector<Object*> World::rootObjects() const {
  std::vector<Object*> out;
  for (auto& [id, o] : objects_)
    if (!o->parent_ && !o->pendingDestroy_) out.push_back(o.get());
  return out;
}

std::vector<Object*> World::allObjects() const {
  return orderedObjects();
}

Object* World::find(std::string_view path) const {
  // The first path step must name a root. For "Level-3/room/wall-Left", first is "Level-3" and the
  // root searches for "room/wall-Left". Several roots may share a name, so a failed search moves
  // on to the next one. Inactive objects are found too.
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (auto& [id, o] : objects_) {
    if (o->parent_ || o->pendingDestroy_ || o->name_ != first) continue;
    if (slash == std::string_view::npos) return o.get();
    if (Object* f = o->find(path.substr(slash + 1))) return f;
  }
  return nullptr;
}

Object* World::findWithTag(std::string_view tag) const {
  // Unlike find, the tag searches see only objects that are active in the hierarchy.
  for (auto& [id, o] : objects_)
    if (!o->pendingDestroy_ && o->tag_ == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<Object*> World::findObjectsWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (auto& [id, o] : objects_)
    if (!o->pendingDestroy_ && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

// ---- Layers ----------------------------------------------------------------------

int World::layerFromName(std::string_view name) const {
  // Unnamed slots are passed over, so an empty name gives -1 rather than the first unnamed layer.
  for (int i = 0; i < 32; ++i)
    if (!layerNames_[i].empty() && layerNames_[i] == name) return i;
  return -1;
}

const std::string& World::layerName(int layer) const {
  // The function returns a reference, so the answer for an out-of-range layer has to outlive the
  // call.
  static const std::string kNone;
  return layer >= 0 && layer < 32 ? layerNames_[layer] : kNone;
}

void World::setLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) layerNames_[layer] = std::move(name);
}

// ---- Scenes ----------------------------------------------------------------------

void World::setSceneBuilder(int buildIndex, std::string name, SceneBuilder builder) {
  if (buildIndex < 0) return;
  // Indices may be set in any order. Setting 3 first makes four entries, and 0..2 have no builder
  // until they are set; loadSceneNow refuses them until then.
  if (static_cast<int>(scenes_.size()) <= buildIndex) scenes_.resize(buildIndex + 1);
  scenes_[buildIndex] = {std::move(name), std::move(builder)};
}

void World::loadScene(int buildIndex) {
  // Only notes the request, which step() carries out at the end of the frame. A later request in
  // the same frame replaces this one, and a negative index amounts to no request.
  requestedScene_ = buildIndex;
}

void World::loadSceneNow(int buildIndex) {
  // Checked before anything is unloaded, so a bad index leaves the current scene standing.
  if (buildIndex < 0 || buildIndex >= sceneCount() || !scenes_[buildIndex].builder) {
    logLine("loadScene: no scene with build index {}", buildIndex);
    return;
  }
  unloadScene();
  // Set before the builder runs, so activeSceneName already gives the new scene to the code that
  // builds it.
  activeScene_ = buildIndex;
  for (System* s : systems_) s->sceneBuilding(*this);
  scenes_[buildIndex].builder(*this);
}

std::string World::activeSceneName() const {
  return activeScene_ >= 0 && activeScene_ < sceneCount() ? scenes_[activeScene_].name : "";
}

void World::unloadScene() {
  // Systems hear of the unload while the scene's objects still exist. The loop below walks a copy
  // of the roots because freeObject erases from objects_. Each root takes its whole subtree along,
  // so dontDestroyOnLoad on a child does not spare it.
  for (System* s : systems_) s->sceneUnloading(*this);
  for (Object* o : rootObjects())
    if (!o->dontDestroyOnLoad && o->alive()) freeObject(o);
}

// ---- Lifecycle -------------------------------------------------------------------

void World::componentAttached(Component& c) {
  // Numbered before the early returns below: the active lists sort by this value, and a component
  // that stays quiet now may be enabled later.
  c.seq_ = nextComponentSeq_++;
  Object& o = c.object();
  for (const Object* p = &o; p; p = p->parent())
    if (p->constructing_) return;
  if (!o.activeInHierarchy()) return;
  // The flag is set before the call so that a change made from inside awake cannot run awake a
  // second time.
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  // Everything is tested again because awake may have disabled the component or switched its
  // object off.
  if (c.enabled_ && c.alive() && o.activeInHierarchy()) enableComponent(c);
}

// Wakes and enables whatever in the subtree is active and has not been through it yet. The flags
// on each component make a repeated call pass over those already done.
void World::callAwakeAndEnable(Object& root) {
  std::vector<Object*> tree;
  collectSubtree(&root, tree);
  // Awake everything first so enable hooks can rely on their neighbours being awake.
  for (Object* o : tree) {
    if (!o->activeInHierarchy()) continue;
    // Indexed, with the size read each time, because awake may add components to this object and
    // reallocate the vector. Disabled components are woken as well; only the enable pass looks at
    // enabled_.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.awoken_ || c.dying_) continue;
      c.awoken_ = true;
      c.awake();
    }
  }
  for (Object* o : tree) {
    if (!o->alive() || !o->activeInHierarchy()) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enabled_ && !c.enabledCalled_ && !c.dying_) enableComponent(c);
    }
  }
}

// The flag and the lists are updated before onEnable runs, so a component that disables itself in
// that hook finds complete state for disableComponent to undo.
void World::enableComponent(Component& c) {
  c.enabledCalled_ = true;
  addActive(c);
  // Start runs once in a component's life, so one that has started is not queued again when
  // re-enabled.
  if (!c.started_) pendingStart_.emplace_back(&c);
  c.onEnable();
}

void World::disableComponent(Component& c) {
  // Keeps the hooks paired: onDisable runs only after a matching onEnable. Its routines are ended,
  // not paused, so enabling the component again does not bring them back.
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  removeActive(c);
  stopRoutinesOf(c);
  c.onDisable();
}

// ---- Active components -----------------------------------------------------------

World::ComponentKind& World::kindOf(Component& c) const {
  // The lookup by type happens once per component, after which the pointer is kept in it. The
  // entries of kinds_ must therefore stay at fixed addresses.
  if (!c.kind_) c.kind_ = &kinds_[std::type_index(typeid(c))];
  return *static_cast<ComponentKind*>(c.kind_);
}

const std::vector<Component*>& World::activeList(size_t slot,
                                                 bool (*matches)(const Component&)) const {
  return activeListFor(slot, matches).items;
}

// Builds the list for a slot the first time it is asked for by filtering active_, whose order it
// inherits; from then on addActive and removeActive keep it current. Lists are held by pointer, so
// a returned reference survives activeLists_ growing.
World::ActiveList& World::activeListFor(size_t slot, bool (*matches)(const Component&)) const {
  if (activeLists_.size() <= slot) activeLists_.resize(slot + 1);
  std::unique_ptr<ActiveList>& list = activeLists_[slot];
  if (!list) {
    list = std::make_unique<ActiveList>();
    list->matches = matches;
    for (Component* c : active_) {
      ComponentKind& k = kindOf(*c);
      if (k.inList.size() <= slot) k.inList.resize(slot + 1, -1);
      // The answer is kept per type: -1 not asked, 0 no, 1 yes. So `matches` must depend only on
      // the component's dynamic type, never on the state of one instance.
      if (k.inList[slot] < 0) k.inList[slot] = matches(*c) ? 1 : 0;
      if (k.inList[slot]) list->items.push_back(c);
    }
  }
  return *list;
}

namespace {

// Where `c` belongs in a list sorted by (object id, component seq).
std::vector<Component*>::iterator activeSlot(std::vector<Component*>& list, uint64_t objectId,
                                             uint64_t seq, uint64_t (*idOf)(const Component&),
                                             uint64_t (*seqOf)(const Component&)) {
  // The 0 is a dummy, as the key is captured by the comparison. In a list of (3,7), (5,2), (5,9),
  // the key (5,4) passes the first two and lands before (5,9).
  return std::lower_bound(list.begin(), list.end(), 0, [&](const Component* x, int) {
    const uint64_t id = idOf(*x);
    return id != objectId ? id < objectId : seqOf(*x) < seq;
  });
}

}  // namespace

// Puts the component into active_ and into every list already built whose filter accepts its type.
// Lists not built yet will pick it up from active_.
void World::addActive(Component& c) {
  auto idOf = [](const Component& x) { return x.object_->id_; };
  auto seqOf = [](const Component& x) { return x.seq_; };
  const uint64_t id = idOf(c), seq = c.seq_;
  auto insert = [&](std::vector<Component*>& list) {
    // Components mostly arrive in creation order: append without a search.
    if (list.empty() || idOf(*list.back()) < id ||
        (idOf(*list.back()) == id && list.back()->seq_ < seq))
      list.push_back(&c);
    else
      list.insert(activeSlot(list, id, seq, idOf, seqOf), &c);
  };
  insert(active_);
  ComponentKind& k = kindOf(c);
  if (k.inList.size() < activeLists_.size()) k.inList.resize(activeLists_.size(), -1);
  for (size_t slot = 0; slot < activeLists_.size(); ++slot) {
    ActiveList* list = activeLists_[slot].get();
    if (!list) continue;
    if (k.inList[slot] < 0) k.inList[slot] = list->matches(c) ? 1 : 0;
    if (!k.inList[slot]) continue;
    // Inserting would shift items under forEachActiveComponent's index, so the change is noted and
    // replayed after the walk. active_ itself is not walked by hooks and changes at once.
    if (list->walking)
      list->deferred.emplace_back(&c, true);
    else
      insert(list->items);
  }
}

void World::removeActive(Component& c) {
  auto idOf = [](const Component& x) { return x.object_->id_; };
  auto seqOf = [](const Component& x) { return x.seq_; };
  const uint64_t id = idOf(c), seq = c.seq_;
  auto erase = [&](std::vector<Component*>& list) {
    // Found by the same key it was inserted with, so an object's id and a component's seq_ must
    // not change while it is listed. The pointer check makes removing an absent component do
    // nothing.
    auto it = activeSlot(list, id, seq, idOf, seqOf);
    if (it != list.end() && *it == &c) list.erase(it);
  };
  erase(active_);
  const ComponentKind& k = kindOf(c);
  for (size_t slot = 0; slot < activeLists_.size() && slot < k.inList.size(); ++slot) {
    ActiveList* list = activeLists_[slot].get();
    // Zero or -1 means this type was never put in the list, so there is nothing to take out.
    if (k.inList[slot] <= 0 || !list) continue;
    if (list->walking)
      list->deferred.emplace_back(&c, false);
    else
      erase(list->items);
  }
}

void World::setComponentEnabled(Component& c, bool enabled) {
  // Stored even when the hooks cannot run yet; callAwakeAndEnable reads it once construction ends
  // or the object becomes active.
  c.enabled_ = enabled;
  Object& o = c.object();
  for (const Object* p = &o; p; p = p->parent())
    if (p->constructing_) return;
  if (!o.activeInHierarchy()) return;
  if (enabled) {
    if (!c.awoken_) {
      c.awoken_ = true;
      c.awake();
    }
    // Enabling a component that is already enabled does not run onEnable again.
    if (!c.enabledCalled_) enableComponent(c);
  } else {
    disableComponent(c);
  }
}

void World::objectActiveChanged(Object& o, bool wasActive) {
  for (const Object* p = &o; p; p = p->parent())
    if (p->constructing_) return;
  if (!wasActive) {
    // Descendants that are switched off themselves stay quiet, as callAwakeAndEnable checks each
    // object's own state in the hierarchy.
    callAwakeAndEnable(o);
    return;
  }
  std::vector<Object*> tree;
  collectSubtree(&o, tree);
  // Components that were not enabled are passed over by disableComponent. The index loop allows
  // for an onDisable that adds components.
  for (Object* t : tree)
    for (size_t i = 0; i < t->components_.size(); ++i) disableComponent(*t->components_[i]);
}

void World::runStarts() {
  // Starts may enable more components; those join the list and start in this pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    // Fetched afresh by index because a start hook may grow the queue and move its storage.
    Component* c = pendingStart_[i].get();
    // The started_ test also covers a component queued twice by being enabled, disabled and
    // enabled again before its first start.
    if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->start();
  }
  // Keep the ones that could not start yet (disabled again before their start), in
  // place: a list that keeps a few waiting is not built anew every frame.
  std::erase_if(pendingStart_, [](const Ref<Component>& r) {
    const Component* c = r.get();
    return !c || c->started_;
  });
}

namespace {

// Each hook bit makes a distinct type, which gives it its own list slot. frameHooks() must give
// the same answer for all components of one type, since the match is remembered per type.
template <unsigned Hook>
struct HookList {
  static bool matches(const Component& c) { return (c.frameHooks() & Hook) != 0; }
};

}  // namespace

template <class Hook, class Fn>
void World::forEachActiveComponent(Fn&& fn) {
  // Only the types that override the hook: most components have nothing to do per
  // frame, and the others keep their order (the lists share active_'s).
  ActiveList& list = activeListFor(detail::typeSlot<Hook>(), &Hook::matches);
  if (list.walking) return;  // a hook cannot start the same pass again
  list.walking = true;
  // No component is freed during a pass (destruction waits for the frame's end), so
  // every pointer stays good; one disabled or destroyed meanwhile is skipped.
  const size_t n = list.items.size();
  // While `walking` is set, additions and removals are deferred, so n and the indices hold
  // throughout. A component enabled during the pass gets this hook from the next pass on.
  for (size_t i = 0; i < n; ++i) {
    Component* c = list.items[i];
    if (c->started_ && c->enabled_ && !c->dying_ && !c->object_->pendingDestroy_ &&
        c->isActiveAndEnabled())
      fn(*c);
  }
  list.walking = false;
  if (list.deferred.empty()) return;
  // Replayed now that nothing walks the list, in the order they happened.
  auto idOf = [](const Component& x) { return x.object_->id_; };
  auto seqOf = [](const Component& x) { return x.seq_; };
  // The position is looked up for each entry because earlier ones shift the list. A component
  // disabled and enabled again during the pass is erased, then put back in the same place.
  for (auto& [c, added] : list.deferred) {
    auto at = activeSlot(list.items, idOf(*c), c->seq_, idOf, seqOf);
    const bool present = at != list.items.end() && *at == c;
    if (added && !present)
      list.items.insert(at, c);
    else if (!added && present)
      list.items.erase(at);
  }
  list.deferred.clear();
}

// ---- Routines --------------------------------------------------------------------

RoutineId World::startRoutine(Component& owner, Routine r) {
  if (!r.valid()) return {};
  if (!owner.isActiveAndEnabled()) {
    logLine("{} on '{}': a sequence cannot start while inactive", owner.typeName(),
            owner.object().path());
    return {};
  }
  RoutineId id{nextRoutineId_++};
  // From here the World owns the coroutine frame and must destroy it exactly once, whenever the
  // entry is erased.
  routines_.push_back({id, Ref<Component>(&owner), r.release()});
  resume(routines_.back());
  // The routine has already run up to its first wait. If it finished or stopped itself on the way,
  // the caller gets an empty id.
  return isRoutineRunning(id) ? id : RoutineId{};
}

void World::resume(Routine_& entry) {
  // `entry` may move while the routine runs (it can start others), so work by id.
  const RoutineId id = entry.id;
  Routine::Handle h = entry.handle;
  // Tells stopRoutine and stopRoutinesOf that this frame is executing; destroying a coroutine that
  // is not suspended is undefined behaviour, so they only mark it cancelled.
  entry.running = true;
  h.resume();
  auto it = std::find_if(routines_.begin(), routines_.end(),
                         [&](const Routine_& r) { return r.id == id; });
  if (it == routines_.end()) return;
  it->running = false;
  if (h.done() || it->cancelled) {
    // An exception that escaped the routine is rethrown here just to read its message. It ends
    // that routine alone and does not reach the frame loop.
    if (h.done() && h.promise().error) {
      try {
        std::rethrow_exception(h.promise().error);
      } catch (const std::exception& e) {
        logLine("sequence stopped by an error: {}", e.what());
      } catch (...) {
        logLine("sequence stopped by an unknown error");
      }
    }
    h.destroy();
    routines_.erase(it);
    return;
  }
  // Turns the wait the routine asked for into an absolute moment. Three frames asked for at frame
  // 100 give 103; 2 seconds asked for at time 10.5 give 12.5.
  WaitCondition& w = h.promise().wait;
  w.armed = true;
  switch (w.kind) {
    case WaitCondition::Kind::Frames:
      w.resumeAt = static_cast<double>(time_.frameCount) + w.amount;
      break;
    case WaitCondition::Kind::Seconds:
      w.resumeAt = time_.time + w.amount;
      break;
    case WaitCondition::Kind::RealSeconds:
      w.resumeAt = time_.unscaledTime + w.amount;
      break;
    default:
      // The remaining kinds do not depend on a clock, and runRoutines does not read resumeAt for
      // them.
      w.resumeAt = 0;
      break;
  }
  w.armedFrame = time_.frameCount;
}

void World::stopRoutine(RoutineId id) {
  auto it = std::find_if(routines_.begin(), routines_.end(),
                         [&](const Routine_& r) { return r.id == id; });
  if (it == routines_.end()) return;
  if (it->running) {
    it->cancelled = true;  // destroyed when it suspends
    return;
  }
  it->handle.destroy();
  routines_.erase(it);
}

void World::stopRoutinesOf(const Component& owner) {
  // The index advances only when nothing is erased, since erasing moves the next entry into place
  // i. Routines whose owner is already gone are swept up too.
  for (size_t i = 0; i < routines_.size();) {
    Routine_& r = routines_[i];
    if (r.owner.get() == &owner || !r.owner) {
      if (r.running) {
        r.cancelled = true;
        ++i;
        continue;
      }
      r.handle.destroy();
      routines_.erase(routines_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

bool World::isRoutineRunning(RoutineId id) const {
  if (!id) return false;
  // A cancelled routine that is still executing counts as stopped, though its entry remains until
  // it suspends.
  for (auto& r : routines_)
    if (r.id == id) return !r.cancelled;
  return false;
}

void World::runRoutines(bool fixedStepOnly) {
  // Due routines are first collected by id and resumed afterwards, because a resumed routine may
  // start or stop others and so move or erase entries.
  std::vector<RoutineId> due;
  for (auto& r : routines_) {
    if (r.running || r.cancelled || !r.handle) continue;
    Component* owner = r.owner.get();
    if (!owner || !owner->isActiveAndEnabled()) continue;
    const WaitCondition& w = r.handle.promise().wait;
    const bool isFixed = w.kind == WaitCondition::Kind::FixedStep;
    if (isFixed != fixedStepOnly) continue;
    // Never resume within the frame that armed the wait.
    if (!fixedStepOnly && time_.frameCount <= w.armedFrame) continue;
    bool ready = false;
    switch (w.kind) {
      case WaitCondition::Kind::None:
        ready = true;
        break;
      case WaitCondition::Kind::Frames:
        ready = static_cast<double>(time_.frameCount) >= w.resumeAt;
        break;
      case WaitCondition::Kind::Seconds:
        ready = time_.time + kStepEpsilon >= w.resumeAt;
        break;
      case WaitCondition::Kind::RealSeconds:
        ready = time_.unscaledTime + kStepEpsilon >= w.resumeAt;
        break;
      case WaitCondition::Kind::While:
        // The routine goes on once the predicate turns false, or at once if there is none. The
        // predicate runs while routines_ is being walked, so it must not start or stop routines.
        ready = !w.predicate || !w.predicate();
        break;
      case WaitCondition::Kind::FixedStep:
        // The frame check above is skipped for this kind, so a frame with two fixed steps can
        // resume the routine twice.
        ready = true;
        break;
    }
    if (ready) due.push_back(r.id);
  }
  for (RoutineId id : due) {
    // Looked up and tested again: a routine resumed earlier in this loop may have stopped this one
    // or disabled its owner.
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [&](const Routine_& r) { return r.id == id; });
    if (it == routines_.end() || it->cancelled) continue;
    Component* owner = it->owner.get();
    if (!owner || !owner->isActiveAndEnabled()) continue;
    resume(*it);
  }
  // Routines whose owner is gone never resume again.
  for (size_t i = 0; i < routines_.size();) {
    if (!routines_[i].owner && !routines_[i].running) {
      routines_[i].handle.destroy();
      routines_.erase(routines_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

// ---- Scheduled calls -------------------------------------------------------------

void World::schedule(Component& owner, std::string_view method, float delay, float repeat) {
  // A repeat above zero is the period in seconds; anything else means a single call. A negative
  // delay counts as zero.
  scheduled_.push_back(
      {Ref<Component>(&owner), std::string(method), time_.time + std::max(0.0f, delay), repeat});
}

void World::cancelScheduled(const Component& owner, std::string_view method) {
  // Only marked, not erased, as the caller may itself be a method that runScheduled is calling. An
  // empty method name cancels all of the owner's calls.
  for (auto& s : scheduled_)
    if (s.owner.get() == &owner && (method.empty() || s.method == method)) s.cancelled = true;
}

bool World::isScheduled(const Component& owner, std::string_view method) const {
  for (auto& s : scheduled_)
    if (!s.cancelled && s.owner.get() == &owner && (method.empty() || s.method == method))
      return true;
  return false;
}

void World::runScheduled() {
  // Calls scheduled while running are appended and looked at on the next frame.
  const size_t n = scheduled_.size();
  for (size_t i = 0; i < n; ++i) {
    if (scheduled_[i].cancelled) continue;
    Component* owner = scheduled_[i].owner.get();
    if (!owner) {
      scheduled_[i].cancelled = true;
      continue;
    }
    if (time_.time + kStepEpsilon < scheduled_[i].due) continue;
    // Copied because the called method may schedule more and reallocate scheduled_.
    const std::string method = scheduled_[i].method;
    // Settled before the call so the method can cancel its own repeat. The next time counts from
    // the old due time, so lateness does not add up: due 1.0 with repeat 0.1, seen at 1.35, runs
    // once and becomes due at 1.1, then runs again next frame.
    if (scheduled_[i].repeat > 0.0f)
      scheduled_[i].due += scheduled_[i].repeat;
    else
      scheduled_[i].cancelled = true;
    owner->callMethod(method);
  }
  scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(),
                                  [](const Scheduled& s) { return s.cancelled || !s.owner; }),
                   scheduled_.end());
}

// ---- Destroy ---------------------------------------------------------------------

void World::freeObject(Object* root) {
  // Works in stages, each finished for the whole subtree before the next begins, so disable and
  // destroy hooks still find their neighbours in memory and linked.
  std::vector<Object*> tree;
  collectSubtree(root, tree);
  // Marked first so that searches made by the hooks below no longer return these objects.
  for (Object* o : tree) o->pendingDestroy_ = true;
  for (Object* o : tree)
    for (auto& c : o->components_) disableComponent(*c);
  for (Object* o : tree)
    for (auto& c : o->components_) {
      c->dying_ = true;
      // A component that never awoke gets no onDestroy, which keeps the two paired.
      if (c->awoken_) c->onDestroy();
    }
  for (Object* o : tree) {
    for (auto& c : o->components_) {
      // Systems are told while the component still counts as alive; only afterwards do Refs to it
      // turn empty.
      for (System* s : systems_) s->componentDestroyed(*this, *c);
      stopRoutinesOf(*c);
      c->markDead();
    }
    for (System* s : systems_) s->objectDestroyed(*this, *o);
    o->markDead();
  }
  // Only the root has a link to an object that survives, so its parent's child list is the only
  // outside one to mend.
  if (Object* p = root->parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), root), sib.end());
  }
  // Links inside the tree are cut before the objects are erased one by one, so none is left
  // pointing at a relative that is already gone.
  for (Object* o : tree) {
    o->parent_ = nullptr;
    o->children_.clear();
  }
  for (Object* o : tree)
    if (o->betweenSteps_) drawBetweenSteps(*o, false);
  for (Object* o : tree) objects_.erase(o->id_);
}

void World::flushDestroys(bool all) {
  // onDestroy hooks may destroy more; keep flushing what is due (bounded).
  for (int round = 0; round < 8 && !pendingDestroy_.empty(); ++round) {
    std::vector<PendingDestroy> now;
    std::vector<PendingDestroy> later;
    for (auto& p : pendingDestroy_)
      (all || time_.time + kStepEpsilon >= p.due ? now : later).push_back(std::move(p));
    // Replaced before any hook runs, so requests made by onDestroy land in the new queue and are
    // considered in the next round. After eight rounds the rest waits for the next flush.
    pendingDestroy_ = std::move(later);
    if (now.empty()) break;
    for (auto& p : now) {
      // Read at its turn, not in advance: an entry handled earlier may have freed this target, for
      // instance a child queued along with its parent.
      if (Object* o = p.object.get()) {
        freeObject(o);
      } else if (Component* c = p.component.get()) {
        Object& owner = c->object();
        disableComponent(*c);
        c->dying_ = true;
        if (c->awoken_) c->onDestroy();
        for (System* s : systems_) s->componentDestroyed(*this, *c);
        stopRoutinesOf(*c);
        c->markDead();
        auto& list = owner.components_;
        // This frees the component, so it comes last, after the hooks, the systems and the dead
        // mark.
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [c](const std::unique_ptr<Component>& u) { return u.get() == c; }),
            list.end());
      }
    }
  }
}

// ---- Frame -----------------------------------------------------------------------

void World::fixedPhase() {
  // The floor keeps a zero or negative step length from looping forever. With 0.05 s accumulated
  // and a 0.02 s step, two steps run and 0.01 s is carried over to the next frame.
  const float fdt = std::max(time_.fixedDeltaTime, 0.0001f);
  while (accumulator_ + kStepEpsilon >= fdt) {
    accumulator_ -= fdt;
    // Within a step deltaTime holds the step length, so code reading it gets the right value in
    // either phase; the frame's own value is put back afterwards.
    const float frameDelta = time_.deltaTime;
    time_.inFixedStep = true;
    time_.deltaTime = fdt;
    time_.fixedTime += fdt;
    // The pair recordStepStart and recordStepEnd must enclose everything that moves objects in a
    // step, or that motion is missing from the blend used for drawing.
    recordStepStart();
    runStarts();
    forEachActiveComponent<HookList<kFixedUpdateHook>>([](Component& c) { c.fixedUpdate(); });
    for (System* s : systems_) s->fixedStep(*this, fdt);
    runRoutines(true);
    recordStepEnd();
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
  }
}

// ---- Drawing between steps ---------------------------------------------------------

void World::drawBetweenSteps(Object& o, bool on) {
  if (o.betweenSteps_ == on) return;
  o.betweenSteps_ = on;
  if (on) {
    Stepped e;
    e.object = &o;
    // Both ends of the blend start equal, so there is nothing to blend until a step moves the
    // object.
    e.before = e.after = o.transform().position();
    e.beforeRotation = e.afterRotation = o.transform().rotation();
    e.afterVersion = o.transform().worldVersion();
    stepped_.push_back(e);
  } else {
    stepped_.erase(std::remove_if(stepped_.begin(), stepped_.end(),
                                  [&](const Stepped& e) { return e.object == &o; }),
                   stepped_.end());
  }
}

float World::stepFraction() const {
  // The same floor as in fixedPhase, so both agree on the step length. With 0.005 s left over and
  // a 0.02 s step the fraction is 0.25.
  const float fdt = std::max(time_.fixedDeltaTime, 0.0001f);
  return std::clamp(static_cast<float>(accumulator_ / fdt), 0.0f, 1.0f);
}

void World::recordStepStart() {
  for (Stepped& e : stepped_) {
    const Transform& t = e.object->transform();
    // Unmoved since the last step ended (a body at rest, asleep): no need to look.
    if (t.worldVersion() == e.afterVersion) {
      e.before = e.after;
      e.beforeRotation = e.afterRotation;
    } else {
      // Something moved it since the last step ended, so the blend starts from its new place and
      // not from the old end pose.
      e.before = t.position();
      e.beforeRotation = t.rotation();
    }
  }
}

void World::recordStepEnd() {
  for (Stepped& e : stepped_) {
    const Transform& t = e.object->transform();
    const uint64_t version = t.worldVersion();
    // The version did not change during the step or before it, so the pose need not be read.
    if (version == e.afterVersion) {
      e.after = e.before;
      e.afterRotation = e.beforeRotation;
    } else {
      e.after = t.position();
      e.afterRotation = t.rotation();
      e.afterVersion = version;
    }
    e.moved = e.after != e.before || e.afterRotation != e.beforeRotation;
    // A move this long in one step is taken as a jump: the object is drawn at its new place
    // instead of sweeping across the gap.
    if (e.moved && glm::distance(e.after, e.before) > kStepJump) {
      e.before = e.after;
      e.beforeRotation = e.afterRotation;
      e.moved = false;
    }
  }
}

void World::placeForDrawing() {
  drawn_.clear();
  if (!interpolate_) return;
  const float a = stepFraction();
  // A full step is already waiting, so the latest pose is the one to draw.
  if (a >= 1.0f) return;
  for (uint32_t i = 0; i < stepped_.size(); ++i) {
    Stepped& e = stepped_[i];
    if (!e.moved || !e.object->activeInHierarchy()) continue;
    // Every pose is read before any is placed: a child's own step motion already
    // carries its parent's.
    e.now = e.object->transform().position();
    e.nowRotation = e.object->transform().rotation();
    e.depth = 0;
    for (const Object* p = e.object->parent(); p; p = p->parent()) ++e.depth;
    drawn_.push_back(i);
  }
  // Parents are placed before children: moving a parent afterwards would carry an already placed
  // child along a second time. drawn_ holds indices into stepped_, so that list must not change
  // before restoreAfterDrawing.
  std::sort(drawn_.begin(), drawn_.end(), [this](uint32_t x, uint32_t y) {
    return stepped_[x].depth != stepped_[y].depth ? stepped_[x].depth < stepped_[y].depth : x < y;
  });
  for (uint32_t i : drawn_) {
    Stepped& e = stepped_[i];
    // The pose between the two steps, and whatever moved the object since the step
    // (game code in the frame) carried along with it.
    const Vec3 between = glm::mix(e.before, e.after, a);
    const Quat betweenRotation = glm::normalize(glm::slerp(e.beforeRotation, e.afterRotation, a));
    // The turn that leads from the pose at the end of the step to the blended one.
    const Quat back = betweenRotation * glm::inverse(e.afterRotation);
    // With no rotation, before 0, after 1 and a fraction of 0.25, the blend gives 0.25. If game
    // code has since moved the object to 1.5, the extra 0.5 is added and it is drawn at 0.75.
    e.object->transform().setDrawPose(between + back * (e.now - e.after), back * e.nowRotation);
  }
}

void World::restoreAfterDrawing() {
  // Has to follow the render calls in the same frame, or game code and physics would go on from
  // the drawn poses.
  for (uint32_t i : drawn_) stepped_[i].object->transform().restoreDrawPose();
  drawn_.clear();
}

void World::step(float realSeconds) {
  realSeconds = std::max(0.0f, realSeconds);
  ++time_.frameCount;
  // A hold replaces the whole frame: apart from the frame count, no clock advances here and no
  // hooks, destroys or drawing are run by this function.
  if (hold_) {
    // A copy: the frame may release the hold (or set another) while it runs.
    const std::function<void(float)> frame = hold_;
    frame(realSeconds);
    return;
  }
  time_.unscaledDeltaTime = realSeconds;
  // Unscaled time goes on while the game is paused, so waits in real seconds still end.
  time_.unscaledTime += realSeconds;
  // The cap is applied before the scale and also bounds how many fixed steps a slow frame can
  // cause. A 0.5 s frame with a 0.1 s maximum and a scale of 2 advances the game by 0.2 s.
  const float scaled = time_.paused ? 0.0f
                                    : std::min(realSeconds, time_.maximumDeltaTime) *
                                          std::max(0.0f, time_.timeScale);
  time_.deltaTime = scaled;
  time_.time += scaled;
  accumulator_ += scaled;

  for (System* s : systems_) s->beginFrame(*this);
  runStarts();
  fixedPhase();
  // Run again for components enabled during the fixed steps, since the update pass skips those
  // that have not started.
  runStarts();
  forEachActiveComponent<HookList<kUpdateHook>>([](Component& c) { c.update(); });
  runScheduled();
  runRoutines(false);
  for (System* s : systems_) s->afterUpdate(*this);
  forEachActiveComponent<HookList<kLateUpdateHook>>([](Component& c) { c.lateUpdate(); });
  for (System* s : systems_) s->lateUpdate(*this);
  // After the last game hooks and before drawing, so what was destroyed this frame is not drawn.
  flushDestroys(false);
  if (requestedScene_ >= 0) {
    const int idx = requestedScene_;
    // Cleared before loading, so a request made by the scene's builder is kept for the next frame.
    requestedScene_ = -1;
    loadSceneNow(idx);
  }
  placeForDrawing();
  for (System* s : systems_) s->render(*this);
  restoreAfterDrawing();
}

void World::run(int frames, float realSeconds) {
  for (int i = 0; i < frames; ++i) step(realSeconds);
}

}  // namespace eng
