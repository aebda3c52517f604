// Canvases and canvas groups.
//
// A root Canvas (one with no Canvas above it) turns its subtree into a picture. An
// overlay canvas covers the window: its own transform is driven so that world space
// under it is window pixels with y up (origin bottom-left), scaled from the reference
// resolution, and its RectTransform spans the whole window in canvas units (less the
// UiSystem's reserved bottom strip, unless ignoreReservedArea). A world
// canvas keeps the transform it is given and is projected through the UiSystem's
// camera functions. A Canvas below another Canvas is drawn as part of the outer one.
//
// Draw order: canvases by sortOrder (lower first, ties in creation order); inside a
// canvas the hierarchy depth-first, a parent before its children, so children draw
// over parents and later siblings over earlier ones.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace eng {

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
enum class CanvasScaleMode {
  /// One canvas unit is one window pixel (times scaleFactor).
  ConstantPixelSize,
  /// Scaled from referenceResolution by matching the width, the height or a blend.
  ScaleWithScreenSize,
};

class Canvas : public Component {
  ENG_COMPONENT(Canvas)

 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  /// Canvas units the layout is authored for.
  Vec2 referenceResolution{1080.0f, 1920.0f};
  /// 0 matches the width, 1 the height; between blends the two logarithmically, so
  /// 0.5 keeps the geometric mean of the two ratios.
  float matchWidthOrHeight = 0.0f;
  /// Scale so the whole reference area fits the window, by the smaller of the width and
  /// height ratios (matchWidthOrHeight is then unused): the canvas is the reference size
  /// in one direction and larger in the other, whatever the window's shape.
  bool expandToFit = false;
  /// Pixels per canvas unit for ConstantPixelSize.
  float constantScaleFactor = 1.0f;
  /// Higher draws later (on top) and is hit first by the pointer.
  int sortOrder = 0;
  /// An overlay canvas normally lays out above the UiSystem's reserved bottom strip;
  /// set this to cover the whole window anyway (what draws in the strip itself).
  bool ignoreReservedArea = false;
  /// False keeps this canvas out of frame captures (DrawList2D::capturedQuads): it stays
  /// on screen, but a clip recorded from the screen does not show it. Such a canvas should
  /// sort above every canvas a capture shows, as a capture ends where the first of them
  /// begins.
  bool shownInCaptures = true;

  /// Window pixels per canvas unit at the current screen size (1 for world canvases).
  float scaleFactor() const;
  /// The window size in pixels this canvas lays out for (from the UiSystem; 540x960
  /// when there is none).
  Vec2 screenSize() const;
  bool isRootCanvas() const;

  /// World point under this canvas to a screen point (window pixels, y down) and a
  /// depth (z; 0 for overlay). False when it cannot be projected (world canvas without
  /// a camera, or behind it).
  bool worldToScreen(Vec3 world, Vec3& screen) const;
  /// The world-space ray through a screen point. False when it cannot be made.
  bool screenRay(Vec2 screen, Vec3& origin, Vec3& direction) const;

  /// Drives the overlay transform and rectangle from the screen size now. Called by
  /// every layout query below it; callers never need to.
  void applyScreen() const;

  /// Adds the RectTransform a canvas needs when the object has none.
  void awake() override;
  void reflect(FieldVisitor& v) override;
};

/// Fades and locks a subtree. Alphas multiply down the hierarchy; interactable and
/// blocksRaycasts are and-ed with the groups above unless ignoreParentGroups is set.
class CanvasGroup : public Component {
  ENG_COMPONENT(CanvasGroup)

 public:
  /// 0..1, multiplies the alpha of every graphic below.
  float alpha = 1.0f;
  /// False: no selectable below reacts (buttons grey out).
  bool interactable = true;
  /// False: nothing below is hit by the pointer.
  bool blocksRaycasts = true;
  /// Start afresh here instead of combining with the groups above.
  bool ignoreParentGroups = false;

  void reflect(FieldVisitor& v) override;
};

/// The combined effect of every enabled CanvasGroup from `o` up (o included).
struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  /// Set while walking a canvas below a RectMask: the screen rectangle (pixels, y
  /// down) that drawing and hits are limited to. groupStateOf leaves it unset.
  bool clipped = false;
  Rect clip;
};
GroupState groupStateOf(const Object& o);

/// Limits drawing and pointer hits of everything below it (not itself) to its own
/// rectangle on the screen. Quads that are axis-aligned on the screen are cut exactly
/// (texture coordinates follow); rotated ones are kept whole or dropped when wholly
/// outside.
class RectMask : public Component {
  ENG_COMPONENT(RectMask)
};

/// A root overlay canvas object (Canvas + RectTransform), 1080x1920 reference.
Canvas* createCanvas(World& world, std::string name = "Canvas");

}  // namespace eng
