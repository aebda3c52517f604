// The rich-text label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace eng {

class Text : public Graphic {
  ENG_COMPONENT(Text)

 public:
  /// UTF-8, with rich tags when `richText` is set (see font.h).
  std::string text;
  /// Em size in canvas units.
  float fontSize = 40.0f;
  FontStyle fontStyle = FontStyle::Regular;
  bool italic = false;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  /// Break lines to fit the rectangle's width.
  bool wordWrap = true;
  bool richText = true;
  float lineSpacing = 1.0f;
  /// Shrink (or grow) the size, between minSize and maxSize, to the largest that fits
  /// the rectangle; <size> tags scale with it.
  bool bestFit = false;
  float minSize = 10.0f;
  float maxSize = 300.0f;
  /// Four copies behind the text, offset diagonally by outlineDistance units.
  bool outline = false;
  Color outlineColor{0.0f, 0.0f, 0.0f, 0.5f};
  float outlineDistance = 2.0f;
  /// One copy behind the text, offset by shadowOffset units (y up).
  bool shadow = false;
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vec2 shadowOffset{2.0f, -2.0f};

  /// The layout for the current text and rectangle (cached until either changes).
  const TextLayout& layout() const;
  /// The size best fit settled on (fontSize without best fit).
  float resolvedFontSize() const;
  /// Width of the text on one line per explicit break, units.
  float preferredWidth() const;
  /// Height of the text wrapped at the current rectangle width, units.
  float preferredHeight() const;

  void buildQuads(const Rect& rect, Color finalColor, float pixelsPerUnit,
                  std::vector<Quad2D>& out) const override;
  bool lookUnchanged() const override;
  bool recolor(std::vector<Quad2D>& quads, Color finalColor) const override;
  void reflect(FieldVisitor& v) override;

 private:
  // The fields buildQuads reads besides the layout key's rectangle.
  struct Look {
    std::string text;
    float fontSize = -1.0f, minSize = 0.0f, maxSize = 0.0f, lineSpacing = 0.0f;
    int flags = -1;
    bool outline = false, shadow = false;
    Color outlineColor{0.0f}, shadowColor{0.0f};
    float outlineDistance = 0.0f;
    Vec2 shadowOffset{0.0f};
  };
  int flags() const;
  // Calls fn(glyph, image, offset, colour) for each quad of the cached layout and
  // glyph images, in the order buildQuads draws them.
  template <class Fn>
  void forEachGlyphQuad(Color finalColor, Fn&& fn) const;
  mutable std::optional<Look> look_;

  TextSettings settings(float size) const;
  struct Key {
    std::string text;
    Rect rect;
    float fontSize = -1.0f, minSize = 0.0f, maxSize = 0.0f, lineSpacing = 0.0f;
    int flags = -1;
    bool operator==(const Key&) const = default;
  };
  struct Cache {
    Key key;
    float resolved = 0.0f;
    TextLayout layout;
  };
  Key currentKey() const;
  // Whether the cached layout is for what the text is now, compared in place (the
  // text is not copied to ask).
  bool cacheCurrent() const;
  mutable Cache cache_;
  // The baked image of each glyph of the cached layout at one pixel density: a glyph
  // lookup per glyph per frame otherwise. Font bakes never change once made.
  struct Glyph {
    bool noFont = false;
    std::optional<Font::GlyphImage> image;
  };
  mutable uint64_t layoutCount_ = 0;
  mutable uint64_t glyphsLayout_ = 0;
  mutable float glyphsPixelsPerUnit_ = -1.0f;
  mutable std::vector<Glyph> glyphs_;
};

}  // namespace eng
