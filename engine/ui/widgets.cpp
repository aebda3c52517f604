/*
 * Turns pointer events and setter calls into widget state, and that state into tints, alpha and
 * anchors. UiSystem delivers the events and, when building a canvas, calls refreshVisuals on its
 * active Selectables before walking the graphics, so a field changed directly still shows at the
 * next draw. Toggle and Slider setters store the new value, refresh, then notify, so a listener
 * reads the new state. ScrollView moves its content by the distance between successive drag
 * points, which needs a successful beginDrag first.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace eng {

// ---- Selectable ---------------------------------------------------------------------

bool Selectable::isInteractable() const {
  return interactable && groupStateOf(object()).interactable;
}

Graphic* Selectable::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return object().getComponent<Graphic>();
}

void Selectable::refreshVisuals() {
  Graphic* g = graphic();
  if (g == nullptr) return;
  // Order decides here: disabled wins over everything, and a press shows only while the pointer is
  // still over the widget. Held but dragged off, it falls through to normal.
  if (!isInteractable())
    g->setTint(colors.disabled);
  else if (pressed_ && hovered_)
    g->setTint(colors.pressed);
  else if (hovered_)
    g->setTint(colors.highlighted);
  else
    g->setTint(colors.normal);
}

void Selectable::onDisable() {
  // UiSystem sends nothing to disabled components, so the exit or up that would clear these flags
  // may never arrive.
  hovered_ = pressed_ = false;
  if (Graphic* g = graphic()) g->setTint(colors.normal);
}

void Selectable::reflect(FieldVisitor& v) {
  field(v, "interactable", interactable);
  field(v, "targetGraphic", targetGraphic);
  field(v, "normalColor", colors.normal);
  field(v, "highlightedColor", colors.highlighted);
  field(v, "pressedColor", colors.pressed);
  field(v, "disabledColor", colors.disabled);
}

// ---- Button -------------------------------------------------------------------------

void Button::onPointerClick(const PointerEventData&) {
  press();
}

void Button::press() {
  if (!isActiveAndEnabled() || !isInteractable()) return;
  onClick.invoke();
}

// ---- Toggle -------------------------------------------------------------------------

void Toggle::setIsOn(bool on) {
  set(on, true);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  set(on, false);
}

void Toggle::set(bool on, bool notify) {
  ToggleGroup* g = group.get();
  const bool grouped = g != nullptr && g->isActiveAndEnabled();
  if (grouped && !on && !g->allowSwitchOff) {
    // The last toggle that is on stays on.
    bool otherOn = false;
    // Clicking the sole lit toggle therefore asks for off, gets on, and leaves below as unchanged,
    // with no notification.
    for (Toggle* t : g->toggles()) otherOn = otherOn || (t != this && t->isOn_);
    if (!otherOn) on = true;
  }
  if (on == isOn_) {
    refreshVisuals();
    return;
  }
  // Must be set before the others are switched off. With A on and B being turned on, A's own
  // set(false) looks for another lit toggle; if B were not yet on, A would stay on.
  isOn_ = on;
  if (grouped && on)
    for (Toggle* t : g->toggles())
      if (t != this && t->isOn_) t->set(false, notify);
  refreshVisuals();
  if (notify) onValueChanged.invoke(isOn_);
}

void Toggle::onPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !isInteractable()) return;
  setIsOn(!isOn_);
}

void Toggle::refreshVisuals() {
  Selectable::refreshVisuals();
  // Render alpha multiplies the colour at draw time, so hiding the mark leaves its own colour
  // untouched.
  if (Graphic* mark = checkmark.get()) mark->setRenderAlpha(isOn_ ? 1.0f : 0.0f);
}

void Toggle::reflect(FieldVisitor& v) {
  Selectable::reflect(v);
  field(v, "isOn", isOn_);
  field(v, "graphic", checkmark);
  field(v, "group", group);
}

std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> out;
  // Membership lives in each toggle's group reference, so this searches the whole world on every
  // call. Inactive toggles don't count as members.
  for (Toggle* t : world().findObjectsOfType<Toggle>())
    if (t->group.get() == this && t->isActiveAndEnabled()) out.push_back(t);
  return out;
}

bool ToggleGroup::anyTogglesOn() const {
  for (Toggle* t : toggles())
    if (t->isOn()) return true;
  return false;
}

void ToggleGroup::setAllTogglesOff() {
  const bool allow = allowSwitchOff;
  // Lifted for the loop, since otherwise the last lit toggle would refuse to go off. Listeners
  // called from the loop see it as true.
  allowSwitchOff = true;
  for (Toggle* t : toggles()) t->setIsOn(false);
  allowSwitchOff = allow;
}

void ToggleGroup::reflect(FieldVisitor& v) {
  field(v, "allowSwitchOff", allowSwitchOff);
}

// ---- Slider -------------------------------------------------------------------------

namespace {
int axisOf(SliderDirection d) {
  return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
bool reversed(SliderDirection d) {
  return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}
}  // namespace

void Slider::setValue(float v) {
  set(v, true);
}

void Slider::setValueWithoutNotify(float v) {
  set(v, false);
}

void Slider::set(float v, bool notify) {
  // minValue may be larger than maxValue, while std::clamp needs its bounds in order.
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) v = std::round(v);
  if (v == value_) {
    refreshVisuals();
    return;
  }
  value_ = v;
  refreshVisuals();
  if (notify) onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. An inverted one works: from 10 to 0, a value of 7.5 gives
  // -2.5 / -10 = 0.25.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float n) {
  setValue(minValue + (maxValue - minValue) * std::clamp(n, 0.0f, 1.0f));
}

void Slider::refreshVisuals() {
  Selectable::refreshVisuals();
  const int axis = axisOf(direction);
  const float n = normalizedValue();
  // The fill spans from the starting edge to the value, as fractions of its parent. At n = 0.25 it
  // covers 0 to 0.25, or 0.75 to 1 when reversed.
  if (RectTransform* fill = fillRect.get()) {
    Vec2 lo(0.0f), hi(1.0f);
    if (reversed(direction))
      lo[axis] = 1.0f - n;
    else
      hi[axis] = n;
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handleRect.get()) {
    Vec2 lo(0.0f), hi(1.0f);
    // Both anchors meet at one point along the axis, so the handle moves without stretching.
    lo[axis] = hi[axis] = reversed(direction) ? 1.0f - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

void Slider::dragTo(Vec2 screenPoint) {
  if (!isActiveAndEnabled() || !isInteractable()) return;
  const RectTransform* area = nullptr;
  // The anchors are fractions of the parent's rectangle, so the pointer is measured against that
  // same rectangle. The handle's own would shift during the drag.
  if (RectTransform* h = handleRect.get()) area = h->parentRect();
  if (area == nullptr)
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
  if (area == nullptr) area = object().getComponent<RectTransform>();
  if (area == nullptr) return;
  Vec2 local;
  if (!screenPointToLocalPointInRectangle(*area, screenPoint, local)) return;
  const Rect r = area->rect();
  const int axis = axisOf(direction);
  if (r.size()[axis] <= 0.0f) return;
  // With r.min at -100 and a size of 200, a local 50 gives 0.75, or 0.25 once reversed. Points
  // beyond the ends are held at 0 or 1.
  float t = std::clamp((local[axis] - r.min[axis]) / r.size()[axis], 0.0f, 1.0f);
  if (reversed(direction)) t = 1.0f - t;
  setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEventData& e) {
  Selectable::onPointerDown(e);
  dragTo(e.position);
}

void Slider::onPointerDrag(const PointerEventData& e) {
  dragTo(e.position);
}

void Slider::onPointerUp(const PointerEventData& e) {
  Selectable::onPointerUp(e);
  // Fires on release even if the pointer never moved or the value stayed the same.
  onDragEnd.invoke(value_);
}

void Slider::reflect(FieldVisitor& v) {
  Selectable::reflect(v);
  field(v, "minValue", minValue);
  field(v, "maxValue", maxValue);
  field(v, "wholeNumbers", wholeNumbers);
  field(v, "direction", direction);
  field(v, "fillRect", fillRect);
  field(v, "handleRect", handleRect);
  // No visuals here: content checks visit sliders that belong to no object yet (the
  // fill and handle follow at the next draw).
  float val = value_;
  // Visited through a copy, after the limits and wholeNumbers, because the clamp and rounding
  // below depend on them. Listeners are not called.
  field(v, "value", val);
  val = std::clamp(val, std::min(minValue, maxValue), std::max(minValue, maxValue));
  value_ = wholeNumbers ? std::round(val) : val;
}

// ---- ScrollView ------------------------------------------------------------------------

float ScrollView::maxScroll() const {
  const RectTransform* view = object().getComponent<RectTransform>();
  const RectTransform* c = content.get();
  if (view == nullptr || c == nullptr) return 0.0f;
  // Content 1000 high in a view of 400 can scroll 600; content shorter than the view cannot
  // scroll.
  return std::max(0.0f, c->rect().size().y - view->rect().size().y);
}

float ScrollView::scrollY() const {
  return content ? content->anchoredPosition().y : 0.0f;
}

void ScrollView::setScrollY(float y) {
  if (!content) return;
  content->setAnchoredPositionY(std::clamp(y, 0.0f, maxScroll()));
}

bool ScrollView::localPoint(Vec2 screenPoint, Vec2& out) const {
  const RectTransform* view = object().getComponent<RectTransform>();
  return view != nullptr && screenPointToLocalPointInRectangle(*view, screenPoint, out);
}

void ScrollView::beginDrag(Vec2 screenPoint) {
  // Kept in the view's space, since the content itself moves. UiSystem passes the original press
  // point when it hands a drag over, so the first move also covers the distance spent reaching the
  // threshold.
  dragging_ = localPoint(screenPoint, last_);
}

void ScrollView::onPointerDrag(const PointerEventData& e) {
  Vec2 now;
  if (!dragging_ || !localPoint(e.position, now)) return;
  // Local y grows upward: a finger moving up moves the content up, showing what is below.
  setScrollY(scrollY() + (now.y - last_.y));
  // Advances even when the scroll was clamped, so reversing direction at either end responds at
  // once.
  last_ = now;
}

void ScrollView::reflect(FieldVisitor& v) {
  field(v, "content", content);
  field(v, "dragThreshold", dragThreshold);
}

}  // namespace eng
