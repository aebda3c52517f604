/*
 * Sizes canvases to the window, converts points between world space and window pixels, and folds
 * canvas groups into one state. For a root overlay canvas, applyScreen takes the window size and
 * scaleFactor and writes the transform and rectangle. The two conversions assume that placement:
 * under an overlay canvas, world units are window pixels, so only y has to be flipped. World
 * canvases go through the UiSystem's camera functions instead and fail without them.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace eng {

float Canvas::scaleFactor() const {
  if (renderMode == CanvasRenderMode::WorldSpace) return 1.0f;
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor;
  const Vec2 screen = screenSize();
  // A zero size would divide by zero or take the logarithm of zero, so the scale falls back to 1.
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f ||
      screen.y <= 0.0f)
    return 1.0f;
  if (expandToFit)
    return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
  // Blending logarithms treats doubling and halving evenly. A 2160x1920 window on a 1080x1920
  // reference gives logW 1 and logH 0; a match of 0.5 yields 2^0.5, about 1.41.
  const float logW = std::log2(screen.x / referenceResolution.x);
  const float logH = std::log2(screen.y / referenceResolution.y);
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(logW + (logH - logW) * match);
}

Vec2 Canvas::screenSize() const {
  if (auto* ui = world().get<UiSystem>()) return ui->screenSize();
  return Vec2(540.0f, 960.0f);
}

bool Canvas::isRootCanvas() const {
  for (Object* o = object().parent(); o != nullptr; o = o->parent())
    if (o->getComponent<Canvas>() != nullptr) return false;
  return true;
}

void Canvas::applyScreen() const {
  if (renderMode != CanvasRenderMode::ScreenSpaceOverlay || !isRootCanvas()) return;
  const Vec2 screen = screenSize();
  const float s = scaleFactor();
  Transform& t = transform();
  // The strip is capped at half the window so the layout area keeps a positive height. With a
  // 1080x1920 window and 200 reserved, the area is 1080x1720 and its centre sits at y = 200 + 860
  // = 1060.
  float reserved = 0.0f;
  if (!ignoreReservedArea)
    if (auto* ui = world().get<UiSystem>())
      reserved = std::min(ui->reservedBottom(), screen.y * 0.5f);
  // World space stays window pixels; only the rectangle the layout fills moves up.
  const Vec2 area(screen.x, screen.y - reserved);
  // Only write what changed: writes bump the transform version that caches watch.
  const Vec3 pos(screen.x * 0.5f, reserved + area.y * 0.5f, 0.0f);
  if (t.localPosition() != pos) t.setLocalPosition(pos);
  if (t.localRotation() != quatIdentity()) t.setLocalRotation(quatIdentity());
  if (t.localScale() != Vec3(s)) t.setLocalScale(Vec3(s));
  if (auto* rt = object().getComponent<RectTransform>()) {
    rt->anchorMin = rt->anchorMax = Vec2(0.0f);
    rt->pivot = Vec2(0.5f);
    // Dividing by the scale cancels the transform's: a 540x960 area at scale 0.5 becomes 1080x1920
    // units.
    rt->sizeDelta = area / s;
  }
}

bool Canvas::worldToScreen(Vec3 w, Vec3& screen) const {
  if (renderMode == CanvasRenderMode::ScreenSpaceOverlay) {
    screen = Vec3(w.x, screenSize().y - w.y, 0.0f);
    return true;
  }
  auto* ui = world().get<UiSystem>();
  if (ui == nullptr || !ui->camera().worldToScreen) return false;
  // The output is written even when the depth test below then returns false.
  screen = ui->camera().worldToScreen(w);
  return screen.z > 0.0f;
}

bool Canvas::screenRay(Vec2 s, Vec3& origin, Vec3& direction) const {
  if (renderMode == CanvasRenderMode::ScreenSpaceOverlay) {
    origin = Vec3(s.x, screenSize().y - s.y, 0.0f);
    direction = Vec3(0.0f, 0.0f, 1.0f);
    return true;
  }
  auto* ui = world().get<UiSystem>();
  if (ui == nullptr || !ui->camera().screenRay) return false;
  ui->camera().screenRay(s, origin, direction);
  return true;
}

void Canvas::awake() {
  if (object().getComponent<RectTransform>() == nullptr) object().addComponent<RectTransform>();
}

void Canvas::reflect(FieldVisitor& v) {
  field(v, "renderMode", renderMode);
  field(v, "scaleMode", scaleMode);
  field(v, "referenceResolution", referenceResolution);
  field(v, "matchWidthOrHeight", matchWidthOrHeight);
  field(v, "expandToFit", expandToFit);
  field(v, "constantScaleFactor", constantScaleFactor);
  field(v, "sortOrder", sortOrder);
  field(v, "ignoreReservedArea", ignoreReservedArea);
  field(v, "shownInCaptures", shownInCaptures);
}

void CanvasGroup::reflect(FieldVisitor& v) {
  field(v, "alpha", alpha);
  field(v, "interactable", interactable);
  field(v, "blocksRaycasts", blocksRaycasts);
  field(v, "ignoreParentGroups", ignoreParentGroups);
}

GroupState groupStateOf(const Object& o) {
  GroupState s;
  for (const Object* p = &o; p != nullptr; p = p->parent()) {
    bool stop = false;
    p->forEachComponent<CanvasGroup>([&](const CanvasGroup& g) {
      // A disabled group is skipped whole, its ignoreParentGroups included.
      if (!g.enabled()) return;
      s.alpha *= g.alpha;
      s.interactable = s.interactable && g.interactable;
      s.blocksRaycasts = s.blocksRaycasts && g.blocksRaycasts;
      // Stopping waits until every group on this object is combined. Alphas of 0.5 here and 0.8 on
      // the parent give 0.4, or 0.5 if this group ignores its parents.
      stop = stop || g.ignoreParentGroups;
    });
    if (stop) break;
  }
  return s;
}

Canvas* createCanvas(World& world, std::string name) {
  Object* o = world.createObject(std::move(name));
  o->addComponent<RectTransform>();
  return o->addComponent<Canvas>();
}

}  // namespace eng
