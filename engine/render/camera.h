// Cameras and lights.
//
// Screen points are window pixels like the pointer's: origin at the top-left of the
// window (or of the target texture), x right, y down. A screen point's z is a
// depth: world units in front of the camera along its forward axis.
// A camera looks along its transform's +z with +y up and +x to the right of the
// picture. Its pixel size comes from the world's renderer (see screenSize() in
// renderer.h), or from its target texture.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/render/draw2d.h"

namespace eng {

/// A half-line in world space; direction has length 1.
struct CameraRay {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
  Vec3 point(float distance) const { return origin + direction * distance; }
};

enum class ClearFlags {
  Color,      ///< clear colour and depth
  DepthOnly,  ///< keep the picture below (an overlay camera), clear depth
  Nothing,
};

/// Pixel rectangle, origin top-left.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
};

class Camera : public Component {
  ENG_COMPONENT(Camera)
 public:
  /// Vertical, degrees.
  float fieldOfView = 60.0f;
  /// Width over height the picture is composed for (0: none). On a narrower viewport a
  /// perspective camera widens its vertical view so the picture keeps the width
  /// fieldOfView gives at this aspect: a tall window shows more above and below rather
  /// than cutting the sides. A wider viewport shows more at the sides.
  float fitAspect = 0.0f;
  /// World units, both > 0 and near < far.
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  /// Half the vertical extent in world units, for orthographic cameras.
  float orthographicSize = 5.0f;
  ClearFlags clearFlags = ClearFlags::Color;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  /// Cameras draw in increasing depth; cameras with a target texture draw first.
  float depth = 0.0f;
  /// Bit i set: objects on layer i are drawn.
  uint32_t cullingMask = 0xFFFFFFFFu;
  /// Draw into this texture instead of the screen (its rgba stays empty; the GL
  /// renderer sizes it from width and height, which must be set).
  std::shared_ptr<Texture> targetTexture;
  /// Normalised viewport (x, y, width, height), origin top-left.
  Vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};

  /// True when this camera draws objects on `layer` (0..31).
  bool seesLayer(int layer) const {
    return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0;
  }
  /// The viewport in pixels of the screen or of the target texture.
  PixelRect pixelRect() const;
  float pixelWidth() const { return pixelRect().width; }
  float pixelHeight() const { return pixelRect().height; }
  /// Width over height of the viewport.
  float aspect() const;
  /// The vertical field of view drawn with, degrees: fieldOfView, widened by fitAspect.
  float drawnFieldOfView() const;

  /// World to camera space (x right, y up, z forward = depth).
  Mat4 viewMatrix() const;
  /// Camera space to clip space (OpenGL depth range -1..1).
  Mat4 projectionMatrix() const;

  /// World point to screen pixels (x, y) and depth (z).
  Vec3 worldToScreenPoint(Vec3 world) const;
  /// Screen pixels (x, y) at depth z back to a world point.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  /// The ray from the near plane through a screen pixel.
  CameraRay screenPointToRay(Vec2 screen) const;
  CameraRay screenPointToRay(Vec3 screen) const { return screenPointToRay(Vec2(screen)); }

  /// The enabled camera on an active object tagged "MainCamera" (the first one
  /// found), or nullptr.
  static Camera* main(const World& world);

  void reflect(FieldVisitor& v) override;
};

enum class LightType { Directional };

/// A light. The renderers use the brightest enabled directional light; it shines
/// along its transform's +z.
class Light : public Component {
  ENG_COMPONENT(Light)
 public:
  LightType type = LightType::Directional;
  /// A warm white.
  Color color{1.0f, 0.95f, 0.85f, 1.0f};
  float intensity = 1.0f;

  Vec3 direction() const { return transform().forward(); }
  void reflect(FieldVisitor& v) override;
};

}  // namespace eng
