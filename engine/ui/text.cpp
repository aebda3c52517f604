/*
 * Turns a label's string into textured glyph quads, doing the costly steps again only when their
 * inputs change. A query or draw first goes through the layout cache, which compares the current
 * fields and rectangle with the key of the last layout. Glyph images are then fetched per layout
 * and pixel density, and one shared walk pairs them with colours, both for building quads and for
 * recolouring them. That walk reads the cached layout and the glyph images by the same index, so
 * both must be current before it runs.
 */
#include "engine/ui/text.h"

#include <cmath>
#include <typeinfo>

#include "engine/core/reflect.h"

namespace eng {

// Takes the size as a parameter so that best fit can try candidates without touching fontSize. A
// trial of 20 against a fontSize of 40 gives a tagSizeScale of 0.5; a fontSize of zero or less
// gives 1 and avoids the division.
TextSettings Text::settings(float size) const {
  TextSettings s;
  s.base.size = size;
  s.base.bold = fontStyle == FontStyle::Bold;
  s.base.italic = italic;
  s.rich = richText;
  s.hAlign = hAlign;
  s.vAlign = vAlign;
  s.wrap = wordWrap;
  s.lineSpacing = lineSpacing;
  s.tagSizeScale = fontSize > 0.0f ? size / fontSize : 1.0f;
  return s;
}

Text::Key Text::currentKey() const {
  Key k;
  k.text = text;
  if (auto* rt = rectTransform()) k.rect = rt->rect();
  k.fontSize = fontSize;
  k.minSize = minSize;
  k.maxSize = maxSize;
  k.lineSpacing = lineSpacing;
  k.flags = flags();
  return k;
}

// Each option has its own bits, so one comparison covers them all: italic adds 2 and wordWrap 64.
// Alignments have two bits each, so an enum value above 3 would spill into the next option.
int Text::flags() const {
  return static_cast<int>(fontStyle) | (italic << 1) | (static_cast<int>(hAlign) << 2) |
         (static_cast<int>(vAlign) << 4) | (wordWrap << 6) | (richText << 7) | (bestFit << 8);
}

// A derived type may draw from fields not compared here, so it gets false every time.
bool Text::lookUnchanged() const {
  if (typeid(*this) != typeid(Text)) return false;
  // Field by field: the text is compared where it is, not copied each frame.
  if (look_ && look_->text == text && look_->fontSize == fontSize && look_->minSize == minSize &&
      look_->maxSize == maxSize && look_->lineSpacing == lineSpacing && look_->flags == flags() &&
      look_->outline == outline && look_->shadow == shadow && look_->outlineColor == outlineColor &&
      look_->shadowColor == shadowColor && look_->outlineDistance == outlineDistance &&
      look_->shadowOffset == shadowOffset)
    return true;
  // Values are matched by position, so their order must follow Look's members.
  look_ = Look{text,    fontSize, minSize,      maxSize,     lineSpacing,     flags(),
               outline, shadow,   outlineColor, shadowColor, outlineDistance, shadowOffset};
  return false;
}

// Must compare the same fields that currentKey stores, or a change goes unnoticed. Colours,
// outline and shadow are absent because they don't enter the layout.
bool Text::cacheCurrent() const {
  const Key& k = cache_.key;
  const RectTransform* rt = rectTransform();
  return k.text == text && k.rect == (rt ? rt->rect() : Rect{}) && k.fontSize == fontSize &&
         k.minSize == minSize && k.maxSize == maxSize && k.lineSpacing == lineSpacing &&
         k.flags == flags();
}

const TextLayout& Text::layout() const {
  if (cacheCurrent()) return cache_.layout;
  Key key = currentKey();
  float size = fontSize;
  if (bestFit && key.rect.width() > 0.0f && key.rect.height() > 0.0f) {
    // The largest whole size whose layout fits the box in both directions.
    auto fits = [&](float s) {
      const TextLayout l = layoutText(text, settings(s), key.rect);
      return l.size.y <= key.rect.height() + 1e-3f && l.size.x <= key.rect.width() + 1e-3f;
    };
    // Binary search over whole sizes, assuming that whatever fits at one size also fits at smaller
    // ones. With 10 to 40 and 22 the largest that fits, it tries 25, 17, 21, 23, 22. If nothing
    // fits, the smallest size is used and the text overflows.
    int lo = static_cast<int>(std::ceil(minSize)), hi = static_cast<int>(std::floor(maxSize));
    if (hi < lo) hi = lo;
    int best = lo;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (fits(static_cast<float>(mid))) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = static_cast<float>(best);
  }
  cache_.layout = layoutText(text, settings(size), key.rect);
  // Tells buildQuads and recolor that glyph images fetched for an earlier layout are stale.
  ++layoutCount_;
  cache_.resolved = size;
  cache_.key = std::move(key);
  return cache_.layout;
}

float Text::resolvedFontSize() const {
  layout();
  return cache_.resolved;
}

// Measures unwrapped, at the size best fit chose for the current rectangle. This runs a new layout
// on every call.
float Text::preferredWidth() const {
  TextSettings s = settings(resolvedFontSize());
  s.wrap = false;
  return layoutText(text, s, Rect{}).size.x;
}

float Text::preferredHeight() const {
  return layout().size.y;
}

template <class Fn>
void Text::forEachGlyphQuad(Color finalColor, Fn&& fn) const {
  const TextLayout& l = cache_.layout;
  auto emit = [&](Vec2 offset, bool useOwnColors, Color overlay) {
    for (size_t i = 0; i < l.glyphs.size(); ++i) {
      const TextGlyph& g = l.glyphs[i];
      // A missing font ends the whole pass, whereas a glyph without an image is merely skipped.
      if (glyphs_[i].noFont) return;
      const std::optional<Font::GlyphImage>& img = glyphs_[i].image;
      if (!img) continue;
      // finalColor's rgb already includes the tint, so a tagged glyph, which drops that rgb, needs
      // the tint multiplied in again.
      Color c = overlay;
      // Tag colours replace the label's rgb; the label's alpha (and fades) still apply.
      if (useOwnColors && g.tagged)
        c = Color(Vec3(g.color) * Vec3(tint()), g.color.a * finalColor.a);
      fn(g, *img, offset, c);
    }
  };
  if (shadow) {
    emit(shadowOffset, false, Color(Vec3(shadowColor), shadowColor.a * finalColor.a));
  }
  if (outline) {
    const Color oc(Vec3(outlineColor), outlineColor.a * finalColor.a);
    const float d = outlineDistance;
    for (Vec2 o : {Vec2(d, d), Vec2(-d, d), Vec2(d, -d), Vec2(-d, -d)}) emit(o, false, oc);
  }
  emit(Vec2(0.0f), true, finalColor);
}

void Text::buildQuads(const Rect& /*rect*/, Color finalColor, float pixelsPerUnit,
                      std::vector<Quad2D>& out) const {
  const TextLayout& l = layout();
  if (l.glyphs.empty()) return;
  if (glyphsLayout_ != layoutCount_ || glyphsPixelsPerUnit_ != pixelsPerUnit) {
    glyphs_.assign(l.glyphs.size(), Glyph{});
    for (size_t i = 0; i < l.glyphs.size(); ++i) {
      const TextGlyph& g = l.glyphs[i];
      const Font* f = Font::standard(g.bold ? FontStyle::Bold : FontStyle::Regular);
      if (f == nullptr)
        glyphs_[i].noFont = true;
      else
        glyphs_[i].image = f->glyphImage(g.cp, g.size, g.size * pixelsPerUnit);
    }
    glyphsLayout_ = layoutCount_;
    glyphsPixelsPerUnit_ = pixelsPerUnit;
  }
  forEachGlyphQuad(finalColor,
                   [&](const TextGlyph& g, const Font::GlyphImage& img, Vec2 offset, Color c) {
                     const Vec2 pen = g.pen + offset;
                     const float x0 = pen.x + img.offsetMin.x, x1 = pen.x + img.offsetMax.x;
                     const float top = pen.y - img.offsetMin.y, bottom = pen.y - img.offsetMax.y;
                     // Italic leans the top of each glyph to the right.
                     const float lean = g.italic ? 0.2f : 0.0f;
                     // With the top 20 above the pen and the bottom 5 below, italic shifts them by
                     // +4 and -1, pivoting on the baseline.
                     const float dt = (top - pen.y) * lean, db = (bottom - pen.y) * lean;
                     Quad2D q;
                     q.p[0] = {x0 + dt, top};
                     q.p[1] = {x1 + dt, top};
                     q.p[2] = {x1 + db, bottom};
                     q.p[3] = {x0 + db, bottom};
                     q.uv[0] = img.uvMin;
                     q.uv[1] = {img.uvMax.x, img.uvMin.y};
                     q.uv[2] = img.uvMax;
                     q.uv[3] = {img.uvMin.x, img.uvMax.y};
                     q.color = c;
                     q.texture = img.atlas;
                     q.alphaIsCoverage = true;
                     out.push_back(q);
                   });
}

// On false some quads may already have the new colour, so the caller must rebuild them all. The
// count has to match exactly, since quads are paired with glyphs by order alone.
bool Text::recolor(std::vector<Quad2D>& quads, Color finalColor) const {
  if (typeid(*this) != typeid(Text)) return false;
  // Only over the glyphs the quads were built from (a layout made since has others).
  const TextLayout& l = layout();
  if (l.glyphs.empty() || glyphsLayout_ != layoutCount_) return false;
  size_t i = 0;
  bool fits = true;
  forEachGlyphQuad(finalColor, [&](const TextGlyph&, const Font::GlyphImage&, Vec2, Color c) {
    if (i < quads.size())
      quads[i].color = c;
    else
      fits = false;
    ++i;
  });
  return fits && i == quads.size();
}

// Fields can be written directly, without invalidating anything, because the caches compare
// values.
void Text::reflect(FieldVisitor& v) {
  Graphic::reflect(v);
  field(v, "text", text);
  field(v, "fontSize", fontSize);
  field(v, "fontStyle", fontStyle);
  field(v, "italic", italic);
  field(v, "hAlign", hAlign);
  field(v, "vAlign", vAlign);
  field(v, "wordWrap", wordWrap);
  field(v, "richText", richText);
  field(v, "lineSpacing", lineSpacing);
  field(v, "bestFit", bestFit);
  field(v, "minSize", minSize);
  field(v, "maxSize", maxSize);
  field(v, "outline", outline);
  field(v, "outlineColor", outlineColor);
  field(v, "outlineDistance", outlineDistance);
  field(v, "shadow", shadow);
  field(v, "shadowColor", shadowColor);
  field(v, "shadowOffset", shadowOffset);
}

}  // namespace eng
