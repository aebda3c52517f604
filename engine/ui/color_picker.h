// A colour picker for one finger: a grid of swatches filling the rectangle. Pressing on
// a swatch picks its colour, and sliding the finger on along the grid picks each swatch
// it crosses (a finger that leaves the grid picks the nearest swatch at the edge), so a
// colour is chosen with one touch and changed again without lifting the finger.
//
// It is its own graphic: the swatches are drawn in their colours (times the graphic's
// colour, tint and alpha), each as `swatchSprite` (a flat square without one), and the
// picked swatch is framed by `ringSprite` in `ringColor` (a square frame without one).
// The current colour may be one no swatch has (set by code, say from a material): then
// no swatch is framed until the finger picks one.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"

namespace eng {

class ColorPicker : public Graphic, public PointerHandler {
  ENG_COMPONENT(ColorPicker)

 public:
  /// The swatches, in reading order (rows from the top). Empty: defaultPalette().
  std::vector<Color> colors;
  /// Swatches per row (at least 1).
  int columns = 8;
  /// Canvas units between neighbouring swatches.
  float spacing = 8.0f;
  /// Each swatch's shape (a circle, a rounded square); a flat square when null.
  std::shared_ptr<Sprite> swatchSprite;
  /// The frame of the picked swatch, drawn over it a little larger; when null a square
  /// frame `ringWidth` wide.
  std::shared_ptr<Sprite> ringSprite;
  Color ringColor{1.0f};
  /// Canvas units the frame stands out from the swatch on each side (and the square
  /// frame's width).
  float ringWidth = 6.0f;
  /// Picks from the finger when set and every canvas group above allows it.
  bool interactable = true;
  /// The colour changed, by the finger or by setColor.
  Event<Color> onValueChanged;

  /// 8 hues in a light, a full and a dark row, and a row of greys from white to black.
  static std::vector<Color> defaultPalette();

  Color color() const { return color_; }
  /// Sets the colour and notifies when it changed.
  void setColor(Color c);
  void setColorWithoutNotify(Color c);
  /// The swatches drawn (colors, or the default palette).
  const std::vector<Color>& swatches() const;
  /// The swatch whose colour is the current one (to 8-bit precision), or -1.
  int selectedIndex() const;
  /// The swatch under a screen point (the nearest one when `clamp` and the point is off
  /// the grid), or -1.
  int swatchAt(Vec2 screenPoint, bool clamp = false) const;
  /// Swatch `i`'s rectangle in local space (canvas units, origin at the pivot).
  Rect swatchRect(int i) const;
  bool isInteractable() const;

  void buildQuads(const Rect& rect, Color finalColor, float pixelsPerUnit,
                  std::vector<Quad2D>& out) const override;
  void onPointerDown(const PointerEventData& e) override;
  void onPointerDrag(const PointerEventData& e) override;
  bool takesDrag() const override { return true; }
  void reflect(FieldVisitor& v) override;

 private:
  Rect swatchRectIn(const Rect& rect, int i) const;
  void pickAt(Vec2 screenPoint, bool clamp);
  Color color_{1.0f};
};

}  // namespace eng
