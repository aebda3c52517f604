/*
 * Keeps a tree of objects and answers where each one stands, whether it is active and how to find
 * it by name. Local position, rotation and scale are the stored truth. World values are a cache: a
 * change marks the subtree stale, and the next read recomputes from the topmost stale ancestor
 * down. Active state is cached too, but refreshed down the tree at once, and the world is told
 * only when an object's effective state flips.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace eng {

size_t detail::dynamicTypeIndex(const std::type_info& type) {
  // Each component asks once; the lock keeps the numbers one sequence for all threads.
  static std::mutex mutex;
  static std::unordered_map<std::type_index, size_t> numbers;
  const std::lock_guard<std::mutex> lock(mutex);
  // The size is read before the insertion, so new types get 0, 1, 2 and so on; for a known type
  // emplace inserts nothing and returns its old number.
  return numbers.emplace(type, numbers.size()).first->second;
}

// ---- Transform -------------------------------------------------------------------

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  touch();
}
void Transform::setLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  touch();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  touch();
}
Vec3 Transform::localEulerAngles() const {
  return toEulerDegrees(localRotation_);
}
void Transform::setLocalEulerAngles(Vec3 d) {
  setLocalRotation(eulerDegrees(d));
}

Mat4 Transform::localMatrix() const {
  Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

void Transform::touch() {
  ++version_;
  markStale();
}

void Transform::markStale() {
  // A stale transform has only stale descendants, because refresh() brings the parent up to date
  // before clearing its own flag. Stopping here is therefore enough, and repeated moves between
  // two reads do not walk the subtree again.
  if (stale_) return;
  stale_ = true;
  for (Object* c : owner_.children()) c->transform_.markStale();
}

void Transform::refresh() const {
  if (!stale_) return;
  if (const Object* p = owner_.parent()) {
    const Transform& pt = p->transform();
    pt.refresh();
    world_ = pt.world_ * localMatrix();
    worldRotation_ = glm::normalize(pt.worldRotation_ * localRotation_);
    // A product per axis, kept apart from the matrix; it ignores any shear that rotation under
    // uneven scale puts into world_.
    worldScale_ = pt.worldScale_ * localScale_;
  } else {
    world_ = localMatrix();
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  stale_ = false;
}

Mat4 Transform::localToWorld() const {
  refresh();
  return world_;
}
Mat4 Transform::worldToLocal() const {
  return glm::inverse(localToWorld());
}

Vec3 Transform::position() const {
  const Object* p = owner_.parent();
  return p ? p->transform().transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  refresh();
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  refresh();
  return worldScale_;
}

void Transform::setPosition(Vec3 p) {
  const Object* parent = owner_.parent();
  setLocalPosition(parent ? parent->transform().inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
  const Object* parent = owner_.parent();
  // World rotation is parent * local, so the parent's part is undone from the left: under a parent
  // turned 90 degrees about y, a world turn of 120 is stored as 30.
  setLocalRotation(parent ? glm::inverse(parent->transform().rotation()) * q : q);
}

Vec3 Transform::eulerAngles() const {
  return toEulerDegrees(rotation());
}
void Transform::setEulerAngles(Vec3 d) {
  setRotation(eulerDegrees(d));
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

Vec3 Transform::transformPoint(Vec3 local) const {
  return Vec3(localToWorld() * Vec4(local, 1.0f));
}
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  return Vec3(worldToLocal() * Vec4(world, 1.0f));
}
Vec3 Transform::transformDirection(Vec3 local) const {
  return rotation() * local;
}
Vec3 Transform::inverseTransformDirection(Vec3 world) const {
  return glm::inverse(rotation()) * world;
}
Vec3 Transform::forward() const {
  return rotation() * Vec3(0, 0, 1);
}
Vec3 Transform::right() const {
  return rotation() * Vec3(1, 0, 0);
}
Vec3 Transform::up() const {
  return rotation() * Vec3(0, 1, 0);
}

void Transform::translate(Vec3 delta, bool worldSpace) {
  setPosition(position() + (worldSpace ? delta : transformDirection(delta)));
}

void Transform::rotate(Vec3 d, bool worldSpace) {
  const Quat r = eulerDegrees(d);
  if (worldSpace)
    setRotation(r * rotation());
  else
    setLocalRotation(localRotation_ * r);
}

void Transform::lookAt(Vec3 target, Vec3 up) {
  // A target at this very position gives no direction; lookRotation then returns identity, so the
  // world rotation is reset.
  setRotation(lookRotation(target - position(), up));
}

uint64_t Transform::worldVersion() const {
  // Under unchanged parents the sum rises whenever this transform or an ancestor is touched: own 3
  // plus parent 5 gives 8, and moving the parent gives 9. Draw poses leave it alone.
  uint64_t v = version_;
  for (const Object* p = owner_.parent(); p; p = p->parent()) v += p->transform().version_;
  return v;
}

uint64_t Transform::drawVersion() const {
  uint64_t v = version_ + drawSerial_;
  for (const Object* p = owner_.parent(); p; p = p->parent())
    v += p->transform().version_ + p->transform().drawSerial_;
  return v;
}

void Transform::setDrawPose(Vec3 worldPosition, Quat worldRotation) {
  // Only the first pose saves the local values; a second one before the restore would otherwise
  // save a drawn pose as the real one.
  if (!drawPosed_) {
    drawPosed_ = true;
    savedLocalPosition_ = localPosition_;
    savedLocalRotation_ = localRotation_;
  }
  // Converted through the parent's current pose, drawn or not, so a parent must be posed before
  // its children for them to land exactly here.
  if (const Object* p = owner_.parent()) {
    localPosition_ = p->transform().inverseTransformPoint(worldPosition);
    localRotation_ = glm::normalize(glm::inverse(p->transform().rotation()) * worldRotation);
  } else {
    localPosition_ = worldPosition;
    localRotation_ = glm::normalize(worldRotation);
  }
  ++drawSerial_;
  markStale();
}

void Transform::restoreDrawPose() {
  if (!drawPosed_) return;
  drawPosed_ = false;
  localPosition_ = savedLocalPosition_;
  localRotation_ = savedLocalRotation_;
  ++drawSerial_;
  markStale();
}

// ---- Object ----------------------------------------------------------------------

Object::Object(World& world, std::string name) : world_(world), name_(std::move(name)) {}

Object::~Object() = default;

void Object::setLayer(int layer) {
  layer_ = std::clamp(layer, 0, 31);
}

void Object::refreshActive() {
  // Reads the parent's cached flag, which is why an object updates itself before its children.
  const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  activeInHierarchy_ = now;
  for (Object* c : children_) c->refreshActive();
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  refreshActive();
  if (was != activeInHierarchy()) world_.objectActiveChanged(*this, was);
}

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void Object::setParent(Object* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && (newParent == this || newParent->isChildOf(this))) return;  // no cycles
  const bool was = activeInHierarchy();
  // The world pose has to be read while the old parent is still linked.
  const Vec3 wp = transform_.position();
  const Quat wr = transform_.rotation();
  const Vec3 ws = transform_.lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  refreshActive();
  if (worldPositionStays) {
    transform_.setPosition(wp);
    transform_.setRotation(wr);
    const Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3(1.0f);
    // World scale 2 under a parent scale of 4 becomes local 0.5. An axis where the parent's scale
    // is 0 cannot be divided and takes the world value.
    transform_.setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                  ps.z != 0 ? ws.z / ps.z : ws.z));
  } else {
    transform_.touch();
  }
  // Told last, when links, flags and pose are all in their new state.
  if (was != activeInHierarchy()) world_.objectActiveChanged(*this, was);
}

Object* Object::find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Empty parts are skipped, so "/Body//Hand" equals "Body/Hand", and an empty path returns this
    // object.
    if (part.empty()) continue;
    const Object* next = nullptr;
    // The first match is final: if two children are named "Arm" and only the second has a "Hand",
    // "Arm/Hand" finds nothing.
    for (const Object* c : cur->children_)
      if (c->name_ == part && !c->pendingDestroy_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Object*>(cur);
}

// Depth first: a child's whole subtree is searched before its next sibling. A child pending
// destroy is not returned, yet its descendants are still searched.
Object* Object::findDeep(std::string_view name) const {
  for (Object* c : children_) {
    if (c->name_ == name && !c->pendingDestroy_) return c;
    if (Object* d = c->findDeep(name)) return d;
  }
  return nullptr;
}

bool Object::isChildOf(const Object* ancestor) const {
  for (const Object* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

std::string Object::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

void Object::attachComponent(std::unique_ptr<Component> c) {
  Component& ref = *c;
  // Set before the world hears of the component, since its object(), transform() and world() all
  // go through this pointer.
  ref.object_ = this;
  components_.push_back(std::move(c));
  world_.componentAttached(ref);
}

bool Object::componentDying(const Component* c) {
  return c->dying_;
}

}  // namespace eng
