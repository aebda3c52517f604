// Lines and trails: flat ribbons that turn to face the camera.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/render/material.h"

namespace eng {

/// A polyline through `positions`, `startWidth` wide at the first point fading to
/// `endWidth` at the last, coloured from startColor to endColor. Without a
/// material it is drawn unlit with the colours alone.
class LineRenderer : public Component {
  ENG_COMPONENT(LineRenderer)
 public:
  /// World points when useWorldSpace, else local to the object.
  std::vector<Vec3> positions;
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor{1.0f};
  Color endColor{1.0f};
  std::shared_ptr<Material> material;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  /// Out-of-range indices are ignored.
  void setPosition(int i, Vec3 p);
  Vec3 getPosition(int i) const;
  void setPositions(std::vector<Vec3> p) { positions = std::move(p); }
  /// The points in world space.
  std::vector<Vec3> worldPositions() const;
  /// worldPositions into the caller's list, for a caller that keeps it between frames.
  void worldPositionsInto(std::vector<Vec3>& out) const;

  void reflect(FieldVisitor& v) override;
};

/// A ribbon left behind by a moving object. Points are recorded after each frame
/// (lateUpdate) while emitting and live for `time` scaled seconds.
class TrailRenderer : public Component {
  ENG_COMPONENT(TrailRenderer)
 public:
  struct Point {
    Vec3 position;
    double birth;  ///< scaled world time
  };

  /// Seconds a point lives.
  float time = 1.0f;
  float startWidth = 0.2f;
  float endWidth = 0.0f;
  /// Colour at the head (newest) and at the tail (oldest).
  Color startColor{1.0f};
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
  /// Distance the object must move before a new point is recorded.
  float minVertexDistance = 0.05f;
  bool emitting = true;
  std::shared_ptr<Material> material;

  /// Removes every point.
  void clear() { points_.clear(); }
  /// Oldest first; while emitting the object's own position is the live head.
  const std::vector<Point>& points() const { return points_; }
  /// Points to draw, oldest first, with the live head appended while emitting.
  std::vector<Vec3> drawPoints() const;
  void drawPointsInto(std::vector<Vec3>& out) const;

  void lateUpdate() override;
  void onEnable() override { points_.clear(); }
  void reflect(FieldVisitor& v) override;

 private:
  std::vector<Point> points_;
};

}  // namespace eng
