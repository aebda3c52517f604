// Tween shortcuts for interface values, on TweenSystem's generic API. Each is bound
// to the component it animates (killed silently when that is destroyed) and uses the
// system's default ease unless one is set on the returned handle.
#pragma once

#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace eng {

class Image;

/// Image::fillAmount to `end` (0..1).
TweenHandle tweenFillAmount(TweenSystem& tweens, Image& image, float end, float seconds);
/// The graphic's colour (an image's or a label's).
TweenHandle tweenColor(TweenSystem& tweens, Graphic& graphic, Color end, float seconds);
/// The alpha of the graphic's colour only.
TweenHandle tweenAlpha(TweenSystem& tweens, Graphic& graphic, float end, float seconds);
/// CanvasGroup::alpha.
TweenHandle tweenAlpha(TweenSystem& tweens, CanvasGroup& group, float end, float seconds);
/// The anchored position, or one of its axes.
TweenHandle tweenAnchorPos(TweenSystem& tweens, RectTransform& rect, Vec2 end, float seconds);
TweenHandle tweenAnchorPosX(TweenSystem& tweens, RectTransform& rect, float end, float seconds);
TweenHandle tweenAnchorPosY(TweenSystem& tweens, RectTransform& rect, float end, float seconds);
/// The rectangle's sizeDelta.
TweenHandle tweenSizeDelta(TweenSystem& tweens, RectTransform& rect, Vec2 end, float seconds);

}  // namespace eng
