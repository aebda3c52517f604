// Rectangle layout of interface objects.
//
// Every interface object carries a RectTransform beside its Transform. Canvas units
// are reference pixels (a 1080x1920 canvas at any window size), x right, y UP, the
// origin of each object at its pivot. The object's Transform stays the single source
// of truth for position, rotation and scale: anchoredPosition is a view of
// transform().localPosition() measured from the anchor reference point in the
// parent's rectangle, so every Transform tween (move, scale, punch, rotate) works on
// interface objects, and a parent that changes size keeps its children's
// anchoredPosition (their local position follows).
//
//   rect size    = parentSize * (anchorMax - anchorMin) + sizeDelta
//   rect (local) = [-pivot * size, (1 - pivot) * size]
//   localPosition.xy = anchorReference + anchoredPosition, where anchorReference is
//                      the point lerp(anchorMin, anchorMax, pivot) of the parent's rect
//
// Screen points are window pixels like the pointer's: origin top-left, y down.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace eng {

class Canvas;

/// While one is alive, each RectTransform works out its rectangle once and answers
/// from that: for a pass (drawing, raycasts) in which nothing moves or resizes the
/// interface, so that siblings do not each walk up to the canvas again.
class RectLayoutPass {
 public:
  RectLayoutPass();
  ~RectLayoutPass();
  RectLayoutPass(const RectLayoutPass&) = delete;
  RectLayoutPass& operator=(const RectLayoutPass&) = delete;
  /// The pass in force, 0 when none.
  static uint64_t current();

 private:
  uint64_t previous_;
};

class RectTransform : public Component {
  ENG_COMPONENT(RectTransform)

 public:
  /// Fractions (0..1) of the parent's rectangle. Equal anchors: fixed size; apart: the
  /// size stretches with the parent. Default: both at the parent's centre.
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  /// Fraction of this rectangle that sits at the object's origin. Default: centre.
  Vec2 pivot{0.5f};
  /// Canvas units added to the anchored span (the plain size when anchors are equal).
  Vec2 sizeDelta{100.0f};

  /// Offset of the pivot from the anchor reference point, canvas units.
  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  void setAnchoredPositionY(float y);
  void setAnchoredPositionX(float x);

  /// This rectangle in its own local space (origin at the pivot), canvas units.
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  /// Sets sizeDelta so that the rectangle has `size` with the current anchors.
  void setSize(Vec2 size);
  /// Sets anchors, pivot, anchored position and size in one go.
  void set(Vec2 anchorMinV, Vec2 anchorMaxV, Vec2 pivotV, Vec2 anchoredPositionV, Vec2 sizeDeltaV);
  /// Fills the parent: anchors 0 and 1, no size delta, centred pivot, at its origin.
  void stretchToParent();

  /// Corners in world space: bottom-left, top-left, top-right, bottom-right. For an
  /// overlay canvas, world space is window pixels with y up (origin bottom-left).
  void worldCorners(Vec3 out[4]) const;
  /// Bounds of the four corners on the screen, window pixels (y down). Empty when the
  /// object is not under a canvas that can be projected.
  Rect screenRect() const;

  /// The root canvas above (or on) this object, or nullptr.
  Canvas* canvas() const;
  /// The parent's RectTransform, or nullptr.
  RectTransform* parentRect() const;

  void reflect(FieldVisitor& v) override;

 private:
  friend class Canvas;
  // Reconciles anchoredPosition with the transform (see the file comment); returns
  // the parent's rectangle (empty without a parent RectTransform).
  Rect sync() const;

  mutable Vec2 anchoredPosition_{0.0f};
  mutable Vec2 lastReference_{0.0f};
  mutable Vec2 lastLocal_{0.0f};
  mutable bool synced_ = false;
  mutable uint64_t rectPass_ = 0;  // the RectLayoutPass that rect_ was worked out in
  mutable Rect rect_;
  mutable bool pendingPosition_ = false;  // reflect set anchoredPosition before any sync
};

/// Converts a screen point (window pixels, y down) to a point in `rect`'s local space
/// (canvas units, y up, origin at the pivot) on the rectangle's plane. False (and
/// `local` untouched) when the rectangle is not on a canvas or faces away.
bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, Vec2& local);
/// True when the screen point falls inside the rectangle (edges included).
bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint);

/// A new object under `parent` (root when null) with a RectTransform, active.
RectTransform* createUiObject(World& world, std::string name, Object* parent = nullptr);

}  // namespace eng
