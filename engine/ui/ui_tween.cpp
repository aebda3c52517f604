/*
 * Animates single interface values by handing TweenSystem a getter, a setter, an end value and a
 * duration, then tying the resulting handle to the component that owns the value. The getter and
 * setter hold a plain pointer to that component, so the binding is what keeps a running tween from
 * calling them after the component is gone. Callers get the bound handle back and can adjust it
 * further.
 */
#include "engine/ui/ui_tween.h"

namespace eng {

namespace {
// Upcasts to Component so that one kind of reference serves images, canvas groups and rectangles
// alike; C must derive from Component.
template <class C>
TweenHandle bindTo(TweenHandle h, C& c) {
  return h.bind(Ref<Component>(static_cast<Component*>(&c)));
}
}  // namespace

TweenHandle tweenFillAmount(TweenSystem& tweens, Image& image, float end, float seconds) {
  Image* i = &image;
  return bindTo(tweens.to<float>([i] { return i->fillAmount; },
                                 [i](const float& v) { i->fillAmount = v; }, end, seconds),
                image);
}

TweenHandle tweenColor(TweenSystem& tweens, Graphic& graphic, Color end, float seconds) {
  Graphic* g = &graphic;
  return bindTo(
      tweens.to<Vec4>([g] { return g->color; }, [g](const Vec4& v) { g->color = v; }, end, seconds),
      graphic);
}

TweenHandle tweenAlpha(TweenSystem& tweens, Graphic& graphic, float end, float seconds) {
  Graphic* g = &graphic;
  // Touches the alpha channel alone, so red, green and blue can be changed elsewhere while this
  // runs. tweenColor writes all four channels, so running both on one graphic makes them compete
  // for alpha.
  return bindTo(tweens.to<float>([g] { return g->color.a; },
                                 [g](const float& v) { g->color.a = v; }, end, seconds),
                graphic);
}

TweenHandle tweenAlpha(TweenSystem& tweens, CanvasGroup& group, float end, float seconds) {
  CanvasGroup* g = &group;
  return bindTo(tweens.to<float>([g] { return g->alpha; }, [g](const float& v) { g->alpha = v; },
                                 end, seconds),
                group);
}

TweenHandle tweenAnchorPos(TweenSystem& tweens, RectTransform& rect, Vec2 end, float seconds) {
  RectTransform* r = &rect;
  return bindTo(tweens.to<Vec2>([r] { return r->anchoredPosition(); },
                                [r](const Vec2& v) { r->setAnchoredPosition(v); }, end, seconds),
                rect);
}

TweenHandle tweenAnchorPosX(TweenSystem& tweens, RectTransform& rect, float end, float seconds) {
  RectTransform* r = &rect;
  // Writes x only, so it can run beside tweenAnchorPosY with another duration or ease;
  // tweenAnchorPos writes both axes and would overwrite either.
  return bindTo(tweens.to<float>([r] { return r->anchoredPosition().x; },
                                 [r](const float& v) { r->setAnchoredPositionX(v); }, end, seconds),
                rect);
}

TweenHandle tweenAnchorPosY(TweenSystem& tweens, RectTransform& rect, float end, float seconds) {
  RectTransform* r = &rect;
  return bindTo(tweens.to<float>([r] { return r->anchoredPosition().y; },
                                 [r](const float& v) { r->setAnchoredPositionY(v); }, end, seconds),
                rect);
}

TweenHandle tweenSizeDelta(TweenSystem& tweens, RectTransform& rect, Vec2 end, float seconds) {
  RectTransform* r = &rect;
  return bindTo(tweens.to<Vec2>([r] { return r->sizeDelta; },
                                [r](const Vec2& v) { r->sizeDelta = v; }, end, seconds),
                rect);
}

}  // namespace eng
