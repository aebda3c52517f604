// Fonts, rich text and text layout.
//
// Fonts come from TrueType files through stb_truetype. Layout uses the font's own
// metrics, so measuring never needs a bitmap; glyph bitmaps are baked into coverage
// atlases (alpha = coverage, rgb white) at a few pixel sizes on first draw, and each
// glyph is drawn from the smallest bake that is at least as large as it will appear.
//
// Sizes are em heights: a size of 40 makes the font's ascent-to-descent span 40 units.
//
// Rich text tags (case-insensitive names, values may be quoted):
//   <b>..</b>  <i>..</i>  <size=N>..</size> (N units, or N% of the base size)
//   <color=#rgb|#rgba|#rrggbb|#rrggbbaa|name>..</color>
// Tags nest; each kind closes its latest open tag. A tag that is not one of these, a
// malformed value, or a closing tag with nothing of its kind open is shown as text.
// Tags still open at the end apply to the end. A tag colour replaces the base
// colour's rgb and multiplies its alpha (so fading the label fades coloured parts).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw2d.h"
#include "engine/ui/rect.h"

namespace eng {

enum class FontStyle { Regular, Bold };

class Font {
 public:
  /// Loads a TrueType file. nullptr (and a log line) when it cannot be read.
  static std::shared_ptr<Font> load(const std::string& path);
  /// DejaVu Sans regular or bold, loaded once per process. nullptr when the files
  /// are missing (text then lays out as empty).
  static const Font* standard(FontStyle style);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// Per em size `size`: distance above / below (negative) the baseline, and the
  /// distance from one baseline to the next.
  float ascent(float size) const;
  float descent(float size) const;
  float lineHeight(float size) const;
  /// Horizontal advance of a code point, kerning with `next` (0 for none) included.
  float advance(char32_t cp, char32_t next, float size) const;
  bool hasGlyph(char32_t cp) const;

  struct GlyphImage {
    Vec2 offsetMin;  // from the pen on the baseline to the box's top-left, y down, units
    Vec2 offsetMax;  // to the bottom-right
    Vec2 uvMin, uvMax;
    std::shared_ptr<Texture> atlas;
  };
  /// The baked bitmap of a glyph for drawing at `size` units that appear as
  /// `pixelSize` pixels. Empty for glyphs without ink (space) or outside the baked set.
  std::optional<GlyphImage> glyphImage(char32_t cp, float size, float pixelSize) const;

  /// Atlas pixel sizes baked on demand.
  static constexpr std::array<int, 2> kBakeSizes{40, 96};

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// One piece of text with one style.
struct RichRun {
  std::u32string text;
  Color color{1.0f};
  /// The colour came from a <color> tag (not from the base).
  bool tagged = false;
  bool bold = false;
  bool italic = false;
  float size = 40.0f;
};

struct RichBase {
  Color color{1.0f};
  bool bold = false;
  bool italic = false;
  float size = 40.0f;
};

/// Splits marked-up UTF-8 into styled runs (see the tag list above). With `rich`
/// false the whole text is one run in the base style.
std::vector<RichRun> parseRichText(std::string_view text, const RichBase& base, bool rich = true,
                                   float tagSizeScale = 1.0f);
/// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or a colour name ("red", "white", "orange"...).
std::optional<Color> parseColor(std::string_view value);
std::u32string decodeUtf8(std::string_view s);
std::string encodeUtf8(std::u32string_view s);

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextSettings {
  RichBase base;
  bool rich = true;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  /// Break lines at spaces to fit the width (a word wider than the box breaks
  /// between letters). Explicit "\n" always breaks.
  bool wrap = true;
  /// Multiplies the distance between baselines.
  float lineSpacing = 1.0f;
  /// Multiplies the sizes given by <size> tags (best fit scales them with the base).
  float tagSizeScale = 1.0f;
};

struct TextGlyph {
  char32_t cp = 0;
  Vec2 pen{0.0f};  // on the baseline, box-local units (y up)
  float size = 0.0f;
  float advance = 0.0f;
  Color color{1.0f};
  bool tagged = false;
  bool bold = false;
  bool italic = false;
  int line = 0;
};

struct TextLine {
  std::u32string text;  // what the line shows (trailing break spaces dropped)
  float width = 0.0f;
  float baseline = 0.0f;  // y of the baseline, box-local (y up, box top at `box.max.y`)
  float ascent = 0.0f;
  float height = 0.0f;
  int firstGlyph = 0;
  int glyphCount = 0;
};

struct TextLayout {
  std::vector<TextGlyph> glyphs;
  std::vector<TextLine> lines;
  /// Width of the widest line and the height of all lines, units.
  Vec2 size{0.0f};
  /// Lines joined with "\n", as UTF-8 (tests, logs).
  std::string linesText() const;
};

/// Lays out rich text inside `box` (units, y up). Glyphs outside the box are kept
/// (overflow is drawn).
TextLayout layoutText(std::string_view text, const TextSettings& settings, const Rect& box);

}  // namespace eng
