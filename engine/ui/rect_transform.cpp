#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace eng {

namespace {
Vec2 xy(Vec3 v) {
  return Vec2(v.x, v.y);
}
}  // namespace

RectTransform* RectTransform::parentRect() const {
  Object* p = object().parent();
  return p ? p->getComponent<RectTransform>() : nullptr;
}

Rect RectTransform::sync() const {
  if (auto* c = object().getComponent<Canvas>(); c != nullptr && c->isRootCanvas())
    c->applyScreen();
  // The parent's rectangle is asked for once per level, so a query costs the depth.
  RectTransform* p = parentRect();
  const Rect pr = p ? p->rect() : Rect{};
  const Vec2 ref = p ? pr.min + pr.size() * glm::mix(anchorMin, anchorMax, pivot) : Vec2(0.0f);
  Transform& t = transform();
  Vec2 local = xy(t.localPosition());
  auto write = [&](Vec2 target) {
    if (target != local) {
      t.setLocalPosition(Vec3(target, t.localPosition().z));
      local = target;
    }
  };
  if (!synced_) {
    // First look: a position read from content wins, and so does the anchored
    // position of an object never placed by hand (content that writes [0, 0] leaves
    // no trace, and an unplaced object belongs at its anchor, not at the parent's
    // origin); otherwise the transform's position is the truth (set before the
    // component, or by a copy).
    if (pendingPosition_ || local == Vec2(0.0f))
      write(ref + anchoredPosition_);
    else
      anchoredPosition_ = local - ref;
    synced_ = true;
    pendingPosition_ = false;
  } else {
    // Game code moved the transform since we last looked: read the move as a new
    // anchored position against the reference it was made against.
    if (local != lastLocal_) anchoredPosition_ = local - lastReference_;
    // The parent's rectangle moved the reference: keep the anchored position.
    if (ref != lastReference_) write(ref + anchoredPosition_);
  }
  lastReference_ = ref;
  lastLocal_ = local;
  return pr;
}

Vec2 RectTransform::anchoredPosition() const {
  sync();
  return anchoredPosition_;
}

void RectTransform::setAnchoredPosition(Vec2 p) {
  sync();
  anchoredPosition_ = p;
  const Vec2 local = lastReference_ + p;
  transform().setLocalPosition(Vec3(local, transform().localPosition().z));
  lastLocal_ = local;
}

void RectTransform::setAnchoredPositionX(float x) {
  setAnchoredPosition(Vec2(x, anchoredPosition().y));
}

void RectTransform::setAnchoredPositionY(float y) {
  setAnchoredPosition(Vec2(anchoredPosition().x, y));
}

namespace {
thread_local uint64_t gPass = 0;
thread_local uint64_t gPassCount = 0;
}  // namespace

RectLayoutPass::RectLayoutPass() : previous_(gPass) {
  gPass = ++gPassCount;
}
RectLayoutPass::~RectLayoutPass() {
  gPass = previous_;
}
uint64_t RectLayoutPass::current() {
  return gPass;
}

Rect RectTransform::rect() const {
  if (gPass != 0 && rectPass_ == gPass) return rect_;
  const Vec2 parentSize = sync().size();
  const Vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
  const Vec2 min = -pivot * size;
  const Rect r{min, min + size};
  if (gPass != 0) {
    rectPass_ = gPass;
    rect_ = r;
  }
  return r;
}

void RectTransform::setSize(Vec2 size) {
  RectTransform* p = parentRect();
  const Vec2 parentSize = p ? p->rect().size() : Vec2(0.0f);
  sizeDelta = size - parentSize * (anchorMax - anchorMin);
}

void RectTransform::set(Vec2 anchorMinV, Vec2 anchorMaxV, Vec2 pivotV, Vec2 anchoredPositionV,
                        Vec2 sizeDeltaV) {
  anchorMin = anchorMinV;
  anchorMax = anchorMaxV;
  pivot = pivotV;
  sizeDelta = sizeDeltaV;
  setAnchoredPosition(anchoredPositionV);
}

void RectTransform::stretchToParent() {
  set(Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), Vec2(0.0f), Vec2(0.0f));
}

void RectTransform::worldCorners(Vec3 out[4]) const {
  const Rect r = rect();
  const Mat4 m = transform().localToWorld();
  const Vec2 local[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
  for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(local[i], 0.0f, 1.0f));
}

Rect RectTransform::screenRect() const {
  const Canvas* c = canvas();
  if (c == nullptr) return {};
  Vec3 corners[4];
  worldCorners(corners);
  Rect out{Vec2(1e30f), Vec2(-1e30f)};
  for (const Vec3& w : corners) {
    Vec3 s;
    if (!c->worldToScreen(w, s)) return {};
    out.min = glm::min(out.min, Vec2(s));
    out.max = glm::max(out.max, Vec2(s));
  }
  return out;
}

Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  for (Object* o = &object(); o != nullptr; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) found = c;
  return found;
}

void RectTransform::reflect(FieldVisitor& v) {
  field(v, "anchorMin", anchorMin);
  field(v, "anchorMax", anchorMax);
  field(v, "pivot", pivot);
  field(v, "sizeDelta", sizeDelta);
  // Content checks visit components that belong to no object yet: touch the
  // transform only once a sync has shown there is one.
  Vec2 ap = synced_ ? anchoredPosition() : anchoredPosition_;
  const Vec2 before = ap;
  field(v, "anchoredPosition", ap);
  if (ap == before) return;
  if (synced_) {
    setAnchoredPosition(ap);
  } else {
    anchoredPosition_ = ap;
    pendingPosition_ = true;
  }
}

bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, Vec2& local) {
  const Canvas* c = rect.canvas();
  if (c == nullptr) return false;
  Vec3 origin, dir;
  if (!c->screenRay(screenPoint, origin, dir)) return false;
  rect.rect();  // brings the transform up to date with the layout
  const Transform& t = rect.transform();
  const Vec3 normal = t.forward();
  const float denom = glm::dot(dir, normal);
  if (std::abs(denom) < 1e-6f) return false;
  const float dist = glm::dot(t.position() - origin, normal) / denom;
  const Vec3 hit = origin + dir * dist;
  const Vec3 l = t.inverseTransformPoint(hit);
  local = Vec2(l.x, l.y);
  return true;
}

bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint) {
  Vec2 local;
  return screenPointToLocalPointInRectangle(rect, screenPoint, local) &&
         rect.rect().contains(local);
}

RectTransform* createUiObject(World& world, std::string name, Object* parent) {
  Object* o = world.createObject(std::move(name), parent);
  return o->addComponent<RectTransform>();
}

}  // namespace eng
