// Things an interface object draws: the Graphic base, sprites and images.
//
// A Graphic draws inside its object's RectTransform. Its final colour is
//   color * selectable tint * render alpha * canvas-group alpha
// where the tint comes from a Button/Toggle/Slider that targets it and the render
// alpha from a Toggle showing or hiding its mark. Game code owns `color`; the widgets
// never overwrite it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/draw2d.h"
#include "engine/ui/rect_transform.h"

namespace eng {

/// A picture: a region of a texture. Shared asset (std::shared_ptr<Sprite>).
struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  /// Texture coordinates (u0, v0, u1, v1), v0 at the top of the picture.
  Vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
  /// Nine-slice borders in texture pixels: left, bottom, right, top. The corners keep
  /// their size in a Sliced image; the edges and centre stretch.
  Vec4 border{0.0f};

  /// The region's size in texture pixels (1x1 without a texture).
  Vec2 pixelSize() const;
  /// A sprite covering the whole of `texture`.
  static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> texture,
                                             std::string name = "");
  /// A w x h texture filled with one colour (tests, placeholders).
  static std::shared_ptr<Sprite> solid(int w, int h, Color c, std::string name = "");
};

class Graphic : public Component {
 public:
  /// Tint of the whole graphic (vertex colour), linear 0..1.
  Color color{1.0f};
  /// Hit by the pointer (and so blocks what is under it).
  bool raycastTarget = true;

  RectTransform* rectTransform() const { return object().getComponent<RectTransform>(); }

  /// Set by a selectable targeting this graphic (state colour); 1 when none.
  Color tint() const { return tint_; }
  void setTint(Color c) { tint_ = c; }
  /// Extra alpha factor a widget uses to show or hide a graphic (a toggle's mark).
  float renderAlpha() const { return renderAlpha_; }
  void setRenderAlpha(float a) { renderAlpha_ = a; }

  /// Appends this graphic's quads in its local space (canvas units, y up, origin at
  /// the pivot; corner order top-left, top-right, bottom-right, bottom-left as seen on
  /// screen) with `finalColor` already combined. `pixelsPerUnit` is how many window
  /// pixels one local unit covers (to pick a glyph bake). The UiSystem maps the quads
  /// to the screen.
  virtual void buildQuads(const Rect& rect, Color finalColor, float pixelsPerUnit,
                          std::vector<Quad2D>& out) const = 0;

  /// Compares the fields buildQuads reads (beyond its arguments) with those of the
  /// last call, and remembers the current ones. False when they may differ, which
  /// is always the answer of a type that does not keep them.
  virtual bool lookUnchanged() const { return false; }
  /// Gives quads this graphic built (with the same look, rectangle and pixel density)
  /// the final colour `finalColor` instead of the one they were built with, exactly
  /// as buildQuads would. False when the type cannot: the quads must be built again.
  virtual bool recolor(std::vector<Quad2D>& /*quads*/, Color /*finalColor*/) const { return false; }

  void reflect(FieldVisitor& v) override;

  /// What the interface drew for this graphic last frame (in its local space with
  /// shadows added, and in window pixels) and the state it was drawn from: reused
  /// while nothing of it changes. Copies start empty.
  struct DrawCache {
    DrawCache() = default;
    DrawCache(const DrawCache&) {}
    DrawCache& operator=(const DrawCache&) { return *this; }
    bool valid = false;
    Mat4 model{1.0f};
    Rect rect;
    Color color{0.0f};
    Color tint{0.0f};
    float groupAlpha = 0.0f;
    float pixelsPerUnit = 0.0f;
    float screenHeight = 0.0f;
    bool clipped = false;
    Rect clip;
    std::vector<Vec4> effects;  // the Shadow and Outline components, flattened
    std::vector<Quad2D> local;
    std::vector<Quad2D> screen;
  };
  DrawCache& drawCache() const { return drawCache_; }

 private:
  Color tint_{1.0f};
  float renderAlpha_ = 1.0f;
  mutable DrawCache drawCache_;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
/// fillOrigin values. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
/// Radial360: 0 bottom, 1 right, 2 top, 3 left.
enum : int {
  kFillOriginLeft = 0,
  kFillOriginRight = 1,
  kFillOriginBottom = 0,
  kFillOriginTop = 1,
  kRadialOriginBottom = 0,
  kRadialOriginRight = 1,
  kRadialOriginTop = 2,
  kRadialOriginLeft = 3,
};

/// A sprite (or a plain colour without one) stretched over the rectangle.
class Image : public Graphic {
  ENG_COMPONENT(Image)

 public:
  std::shared_ptr<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  /// See the kFillOrigin / kRadialOrigin values.
  int fillOrigin = 0;
  /// 0..1 of the picture shown (Filled only).
  float fillAmount = 1.0f;
  /// Radial fills turn clockwise (as seen on screen) when true.
  bool fillClockwise = true;
  /// Fit the sprite's aspect inside the rectangle, centred, instead of stretching.
  bool preserveAspect = false;
  /// Sliced: draw the middle cell (false leaves a frame).
  bool fillCenter = true;
  /// Sliced: texture pixels per canvas unit of border (2 draws borders half as wide).
  float pixelsPerUnitMultiplier = 1.0f;

  void buildQuads(const Rect& rect, Color finalColor, float pixelsPerUnit,
                  std::vector<Quad2D>& out) const override;
  void reflect(FieldVisitor& v) override;

  /// The part of `rect` the picture covers (after preserveAspect).
  Rect drawRect(const Rect& rect) const;
  /// Sizes the rectangle to the sprite's pixels (one unit per pixel over
  /// pixelsPerUnitMultiplier). Nothing without a sprite or a RectTransform.
  void setNativeSize();

  bool lookUnchanged() const override;
  bool recolor(std::vector<Quad2D>& quads, Color finalColor) const override;

 private:
  struct Look {
    const Sprite* sprite = nullptr;
    const Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    Vec4 uv{0.0f}, border{0.0f};
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 0.0f;
    bool fillClockwise = false, preserveAspect = false, fillCenter = false;
    float pixelsPerUnitMultiplier = 0.0f;
    bool operator==(const Look&) const = default;
  };
  mutable std::optional<Look> look_;
};

/// Draws copies of the Graphics on its object behind them, offset and recoloured: one
/// copy (a drop shadow). Outline draws four, one per diagonal.
class Shadow : public Component {
  ENG_COMPONENT(Shadow)

 public:
  Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
  /// Canvas units, y up.
  Vec2 effectDistance{1.0f, -1.0f};
  /// The copy's alpha is also multiplied by the graphic's own.
  bool useGraphicAlpha = true;

  /// Where the copies go: held in place, as the interface asks for them every frame.
  struct Offsets {
    Vec2 at[4];
    int count = 0;
    const Vec2* begin() const { return at; }
    const Vec2* end() const { return at + count; }
    size_t size() const { return static_cast<size_t>(count); }
  };
  virtual Offsets offsets() const { return {{effectDistance}, 1}; }
  void reflect(FieldVisitor& v) override;
};

class Outline : public Shadow {
  ENG_COMPONENT(Outline)

 public:
  Offsets offsets() const override;
};

}  // namespace eng
