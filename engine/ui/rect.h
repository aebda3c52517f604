// An axis-aligned rectangle, the unit of interface layout.
#pragma once

#include "engine/core/math.h"

namespace eng {

/// An axis-aligned rectangle. In canvas units (y up) or in screen pixels (y down),
/// as the function returning it says.
struct Rect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  static Rect fromPositionSize(Vec2 position, Vec2 size) { return {position, position + size}; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  /// Edges included.
  bool contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  friend bool operator==(const Rect& a, const Rect& b) { return a.min == b.min && a.max == b.max; }
};

}  // namespace eng
