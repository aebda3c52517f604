// Rich-text parsing, wrapping, alignment, best fit and measurement.
#include <cstdio>
#include <fstream>
#include <numeric>

#include "tests/engine/ui/ui_fixture.h"

namespace eng::test {
namespace {

// Follows text from markup to drawn quads: parsing into styled runs, decoding and font loading,
// line layout, then the Text component on a canvas. Expected widths and line heights come from the
// loaded Font itself, so layouts are held to the font's own metrics and not to fixed numbers.
// Tests that measure with the standard fonts skip when those are missing, while the parsing tests
// run without them. Layout coordinates are y up; the finished quads are y down.
const Color kBase{0.2f, 0.4f, 0.6f, 0.5f};

// The default of 40 matches width() and the line heights expected from default TextSettings, so
// these must change together.
RichBase base(float size = 40.0f) {
  RichBase b;
  b.color = kBase;
  b.size = size;
  return b;
}

std::string text(const RichRun& r) {
  return encodeUtf8(r.text);
}

// Each advance is asked for with the character that follows, or 0 after the last, so pair spacing
// counts: "ab" sums advance(a, b) and advance(b, 0). The standard font must be loaded before this
// is called.
float width(std::u32string_view s, float size = 40.0f, FontStyle st = FontStyle::Regular) {
  const Font* f = Font::standard(st);
  float w = 0.0f;
  for (size_t i = 0; i < s.size(); ++i)
    w += f->advance(s[i], i + 1 < s.size() ? s[i + 1] : 0, size);
  return w;
}

TEST(RichText, TagsStyleRunsAndNest) {
  const auto runs =
      parseRichText("a<color=#00ff00>g<b>gb<size=10>gbs</size></b></color><i>n</i>", base());
  // One run per change of style. The three closing tags in a row must not leave empty runs between
  // "gbs" and "n".
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(text(runs[0]), "a");
  EXPECT_EQ(runs[0].color, kBase);
  EXPECT_FALSE(runs[0].tagged);

  EXPECT_EQ(text(runs[1]), "g");
  EXPECT_TRUE(runs[1].tagged);
  // The tag colour replaces rgb and keeps the base alpha.
  EXPECT_EQ(runs[1].color, Color(0, 1, 0, 0.5f));
  EXPECT_FALSE(runs[1].bold);

  EXPECT_EQ(text(runs[2]), "gb");
  EXPECT_TRUE(runs[2].bold);
  EXPECT_EQ(runs[2].color, runs[1].color);
  EXPECT_EQ(runs[2].size, 40.0f);

  EXPECT_EQ(text(runs[3]), "gbs");
  EXPECT_TRUE(runs[3].bold);
  EXPECT_EQ(runs[3].size, 10.0f);

  EXPECT_EQ(text(runs[4]), "n");
  EXPECT_TRUE(runs[4].italic);
  EXPECT_FALSE(runs[4].bold);
  EXPECT_EQ(runs[4].color, kBase);
  EXPECT_EQ(runs[4].size, 40.0f);
}

// A closing tag returns to the enclosing tag of its kind, not to the base: the last "r" is red
// again after blue closes.
TEST(RichText, InnerTagsOfOneKindCloseInOrder) {
  const auto runs = parseRichText("<color=red>r<color=blue>b</color>r</color>", base());
  ASSERT_EQ(runs.size(), 3u);
  // Vec3 drops the alpha, which still comes from the base and is 0.5 here.
  EXPECT_EQ(Vec3(runs[0].color), Vec3(1, 0, 0));
  EXPECT_EQ(Vec3(runs[1].color), Vec3(0, 0, 1));
  EXPECT_EQ(Vec3(runs[2].color), Vec3(1, 0, 0));
}

TEST(RichText, AnythingThatIsNotAKnownTagStaysText) {
  struct Case {
    const char* in;
    const char* shown;
  };
  // A rejected tag is shown whole, but scanning goes on inside it: in "<<b>x" the first bracket is
  // text and the <b> after it still counts, leaving "<x". A closing tag with nothing open is text,
  // while an opening tag that is never closed still applies and is hidden.
  const Case cases[] = {
      {"<blink>x</blink>", "<blink>x</blink>"},
      {"<color=notacolour>x", "<color=notacolour>x"},
      {"<color=#12345>x", "<color=#12345>x"},
      {"<size=big>x", "<size=big>x"},
      {"<size=-3>x", "<size=-3>x"},
      {"a</b>", "a</b>"},
      {"<b=1>x", "<b=1>x"},
      {"1 < 2 > 0", "1 < 2 > 0"},
      {"<<b>x", "<x"},
      {"open <b", "open <b"},
      {"<b>still bold at the end", "still bold at the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string shown;
    // Runs are joined because the check is about what is shown, not how literal text is split.
    for (const auto& r : parseRichText(c.in, base())) shown += text(r);
    EXPECT_EQ(shown, c.shown);
  }
  // With rich text off even known tags are shown.
  const auto plain = parseRichText("<b>x</b>", base(), false);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(text(plain[0]), "<b>x</b>");
  EXPECT_FALSE(plain[0].bold);
}

TEST(RichText, ColourForms) {
  struct Case {
    const char* in;
    std::optional<Color> out;
  };
  // Short forms double each digit, so the 8 in "#0f08" becomes hex 88, which is 136, while "80" in
  // the long form is 128. Names ignore case and surrounding quotes but must match whole, so
  // "reddish" is not red.
  const Case cases[] = {
      {"#ff0000", Color(1, 0, 0, 1)},
      {"#FF000080", Color(1, 0, 0, 128.0f / 255.0f)},
      {"#0f0", Color(0, 1, 0, 1)},
      {"#0f08", Color(0, 1, 0, 136.0f / 255.0f)},
      {"red", Color(1, 0, 0, 1)},
      {"\"White\"", Color(1, 1, 1, 1)},
      {"orange", Color(1, 0.647f, 0, 1)},
      {"#gg0000", std::nullopt},
      {"#12", std::nullopt},
      {"reddish", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = parseColor(c.in);
    // Stops before either optional is read when only one holds a colour; two empty ones agree and
    // skip the comparison.
    ASSERT_EQ(got.has_value(), c.out.has_value());
    if (got) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR((*got)[k], (*c.out)[k], 1e-3f);
    }
  }
}

TEST(RichText, SizeTagsInUnitsOrPercent) {
  // The last argument is the best-fit scale: 150% of the base 40 gives 60 without it, and the
  // absolute 20 times 2 gives 40.
  const auto runs = parseRichText("<size=150%>a</size><size=20>b</size>", base(40), true, 2.0f);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[0].size, 60.0f);
  // Absolute sizes follow the best-fit scale; percentages follow the base already.
  EXPECT_FLOAT_EQ(runs[1].size, 40.0f);
}

TEST(Utf8, RoundTripAndStrayBytes) {
  // Mixes one-, two- and three-byte sequences.
  const std::string s = "Bône ×2 €";
  EXPECT_EQ(encodeUtf8(decodeUtf8(s)), s);
  // The byte FF cannot occur in UTF-8, so it turns into U+FFFD and decoding resumes at the next
  // byte. The literal is split because "\xffb" would be read as one longer hex escape.
  EXPECT_EQ(decodeUtf8("a\xff"
                       "b"),
            std::u32string(U"a\uFFFDb"));
}

// ---- Fonts ----------------------------------------------------------------------------

TEST(Fonts, AMissingOrBrokenFileLoadsAsNothing) {
  EXPECT_EQ(Font::load(::testing::TempDir() + "no-such-font.ttf"), nullptr);
  const std::string junk = ::testing::TempDir() + "junk-font.ttf";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // load below.
  std::ofstream(junk) << "not a font at all";
  EXPECT_EQ(Font::load(junk), nullptr);
  std::ofstream(junk, std::ios::trunc).close();
  EXPECT_EQ(Font::load(junk), nullptr);
  const Font* standard = Font::standard(FontStyle::Regular);
  if (standard == nullptr) GTEST_SKIP() << "DejaVu fonts missing";
  const std::string real = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  {
    // A cut-off copy: a good header whose tables lie past the end of the file.
    std::ifstream in(real, std::ios::binary);
    // 4096 bytes keep the table directory but not the tables it points to, so the loader has to
    // check offsets against the real file length.
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(junk, std::ios::binary | std::ios::trunc) << head;
  }
  EXPECT_EQ(Font::load(junk), nullptr);
  std::remove(junk.c_str());
  auto again = Font::load(real);
  ASSERT_NE(again, nullptr);
  // Exact equality holds because the standard regular face is expected to come from this same
  // file.
  EXPECT_EQ(again->lineHeight(40), standard->lineHeight(40));
  EXPECT_EQ(again->advance(U'A', U'V', 40), standard->advance(U'A', U'V', 40));
}

TEST(Fonts, EveryBakedGlyphLiesInsideItsAtlas) {
  // The whole baked set: whichever glyph was packed lowest must still be in the atlas.
  std::u32string cps;
  // Starts at 33 and 161 to leave out the space and the no-break space, which have no ink.
  for (char32_t c = 33; c < 127; ++c) cps += c;
  for (char32_t c = 161; c < 256; ++c) cps += c;
  cps +=
      U"\u2013\u2014\u2018\u2019\u201C\u201D\u2022\u2026\u20AC\u2190\u2191\u2192\u2193"
      U"\u2605\u2606\u2665\u2713\u2714\u221E\u25B6";
  for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
    const Font* f = Font::standard(style);
    if (f == nullptr) GTEST_SKIP() << "DejaVu fonts missing";
    for (int px : Font::kBakeSizes) {
      size_t inked = 0;
      float lowest = 0.0f;
      for (char32_t cp : cps) {
        auto g = f->glyphImage(cp, 40.0f, static_cast<float>(px));
        if (!g) continue;
        ++inked;
        // Texture v grows downward, so the largest uvMax.y belongs to the glyph packed lowest.
        lowest = std::max(lowest, g->uvMax.y);
        EXPECT_GE(g->uvMin.y, 0.0f);
        EXPECT_LE(g->uvMax.x, 1.0f);
        const Texture& atlas = *g->atlas;
        // One value per texel, not four: the baked atlases hold coverage alone.
        EXPECT_EQ(atlas.rgba.size(), static_cast<size_t>(atlas.width) * atlas.height);
      }
      // Up to three characters may lack an image: with 209 in the set, at least 206 must have one.
      EXPECT_GT(inked, cps.size() - 4) << px;
      EXPECT_LT(lowest, 1.0f) << px;
    }
  }
}

// ---- Layout ---------------------------------------------------------------------------

class TextLayoutTest : public ::testing::Test {
 protected:
  // Skipping here keeps the test body from running, so the tests below can use the standard font
  // without checking it.
  void SetUp() override {
    if (Font::standard(FontStyle::Regular) == nullptr) GTEST_SKIP() << "DejaVu fonts missing";
  }
  // The box starts at x 0 and hangs down from y 0, so a left-aligned line starts with its pen at
  // 0.
  static TextLayout lay(std::string_view t, float boxWidth, TextSettings s = {}) {
    return layoutText(t, s, Rect{{0, -1000}, {boxWidth, 0}});
  }
};

TEST_F(TextLayoutTest, WrapsAtSpacesToFitTheWidth) {
  // One unit either side of the measured width separates fitting from wrapping.
  const float full = width(U"hello world");
  EXPECT_EQ(lay("hello world", full + 1).linesText(), "hello world");
  const TextLayout two = lay("hello world", full - 1);
  EXPECT_EQ(two.linesText(), "hello\nworld");
  // The break space is dropped and the second line starts at the left edge.
  EXPECT_NEAR(two.lines[0].width, width(U"hello"), 1e-3f);
  // Looked up through firstGlyph, so the check does not depend on whether the dropped space left a
  // glyph behind.
  const TextGlyph& w = two.glyphs[static_cast<size_t>(two.lines[1].firstGlyph)];
  EXPECT_EQ(w.cp, U'w');
  EXPECT_FLOAT_EQ(w.pen.x, 0.0f);
  EXPECT_LT(w.pen.y, two.glyphs[0].pen.y);
  // Several words pack greedily.
  EXPECT_EQ(lay("aa bb cc dd", width(U"aa bb") + 1).linesText(), "aa bb\ncc dd");
  // Explicit breaks always break; wrapping can be off.
  EXPECT_EQ(lay("one\ntwo", 1000).linesText(), "one\ntwo");
  TextSettings nowrap;
  nowrap.wrap = false;
  EXPECT_EQ(lay("hello world", 10, nowrap).linesText(), "hello world");
}

TEST_F(TextLayoutTest, AWordWiderThanTheBoxBreaksBetweenLetters) {
  // Half a unit of slack lets four letters fit despite rounding. Letter widths differ, so later
  // lines may hold another number of letters and the line count is only bounded from below.
  const float w = width(U"abcd") + 0.5f;
  const TextLayout l = lay("abcdefghij", w);
  ASSERT_GE(l.lines.size(), 3u);
  std::string joined;
  for (const TextLine& line : l.lines) {
    EXPECT_LE(line.width, w + 1e-3f);
    EXPECT_FALSE(line.text.empty());
    joined += encodeUtf8(line.text);
  }
  // Breaking inside a word must neither lose nor repeat a letter, nor add a hyphen.
  EXPECT_EQ(joined, "abcdefghij");
}

TEST_F(TextLayoutTest, LineHeightFollowsTheLargestSizeOnTheLine) {
  const Font* f = Font::standard(FontStyle::Regular);
  const TextLayout l = lay("small\n<size=80>big</size> small", 1000);
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_NEAR(l.lines[0].height, f->lineHeight(40), 1e-3f);
  EXPECT_NEAR(l.lines[1].height, f->lineHeight(80), 1e-3f);
  // The block is the plain sum of its lines, with no extra spacing between them.
  EXPECT_NEAR(l.size.y, f->lineHeight(40) + f->lineHeight(80), 1e-3f);
  // Bold text uses the bold face's wider advances.
  EXPECT_GT(lay("<b>mmmm</b>", 1000).size.x, lay("mmmm", 1000).size.x);
}

TEST_F(TextLayoutTest, Alignment) {
  // Centred on the origin, so a middle-aligned line of height lh has its top at lh / 2, and a
  // bottom-aligned one at -100 + lh.
  const Rect boxRect{{-200, -100}, {200, 100}};
  const float w = width(U"abc");
  const float lh = Font::standard(FontStyle::Regular)->lineHeight(40);
  struct Case {
    HAlign h;
    VAlign v;
    float left;
    float top;  // top of the text block
  };
  const Case cases[] = {
      {HAlign::Left, VAlign::Top, -200, 100},
      {HAlign::Center, VAlign::Middle, -w / 2, lh / 2},
      {HAlign::Right, VAlign::Bottom, 200 - w, -100 + lh},
  };
  for (const Case& c : cases) {
    TextSettings s;
    s.hAlign = c.h;
    s.vAlign = c.v;
    const TextLayout l = layoutText("abc", s, boxRect);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_NEAR(l.glyphs[0].pen.x, c.left, 1e-3f);
    EXPECT_NEAR(l.lines[0].baseline + l.lines[0].ascent, c.top, 1e-3f);
  }
}

class TextComponentTest : public UiFixture {
 protected:
  // The fixture's constructor has already built the world and canvas by now, so there is no base
  // setup to call.
  void SetUp() override {
    if (Font::standard(FontStyle::Regular) == nullptr) GTEST_SKIP() << "DejaVu fonts missing";
  }
  Text* label(const char* s, Vec2 size) {
    auto* t = centred("label", {0, 0}, size)->object().addComponent<Text>();
    t->text = s;
    return t;
  }
};

TEST_F(TextComponentTest, MeasuresPreferredSize) {
  Text* t = label("ab cd", {60, 400});
  const Font* f = Font::standard(FontStyle::Regular);
  // Ignores the rectangle: the text wraps in a box 60 wide, yet this is still its width on one
  // line.
  EXPECT_NEAR(t->preferredWidth(), width(U"ab cd"), 1e-3f);
  // Wrapped at the rectangle's width: two lines.
  EXPECT_EQ(t->layout().lines.size(), 2u);
  EXPECT_NEAR(t->preferredHeight(), 2 * f->lineHeight(40), 1e-3f);
  // The layout follows changes of the text and of the rectangle.
  t->text = "ab";
  // The fields are assigned directly with no notification, so layout() must notice changes when it
  // is called.
  EXPECT_EQ(t->layout().lines.size(), 1u);
  t->text = "ab cd";
  t->rectTransform()->sizeDelta.x = 1000;
  EXPECT_EQ(t->layout().lines.size(), 1u);
}

TEST_F(TextComponentTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = label("a long label that must shrink to fit", {300, 100});
  t->fontSize = 80;
  t->bestFit = true;
  t->minSize = 10;
  t->maxSize = 80;
  const float size = t->resolvedFontSize();
  EXPECT_LT(size, 80.0f);
  EXPECT_GE(size, 10.0f);
  EXPECT_LE(t->layout().size.y, 100.0f + 1e-3f);
  // One size larger would not fit.
  TextSettings s;
  // Everything but the size stays at its default, matching the label. Words wrap to the width, so
  // it is the height that overflows.
  s.base.size = size + 1;
  EXPECT_GT(layoutText(t->text, s, t->rectTransform()->rect()).size.y, 100.0f);
  // Plenty of room: the maximum.
  t->text = "ok";
  EXPECT_EQ(t->resolvedFontSize(), 80.0f);
}

TEST_F(TextComponentTest, DrawsCoverageGlyphsWithTagColoursAndLabelAlpha) {
  Text* t = label("a<color=red>b</color> c", {600, 200});
  t->color = Color(1, 1, 1, 0.5f);
  const DrawList2D list = ui->build(world);
  // Three inked glyphs; the space draws nothing.
  ASSERT_EQ(list.quads.size(), 3u);
  for (const Quad2D& q : list.quads) {
    EXPECT_TRUE(q.alphaIsCoverage);
    ASSERT_TRUE(q.texture);
    EXPECT_GT(q.p[1].x, q.p[0].x);
    EXPECT_GT(q.p[3].y, q.p[0].y);  // y down on the screen
  }
  EXPECT_EQ(list.quads[0].color, Color(1, 1, 1, 0.5f));
  EXPECT_EQ(list.quads[1].color, Color(1, 0, 0, 0.5f));
  // The atlas holds real coverage under the glyph's texture rectangle.
  const Quad2D& q = list.quads[0];
  const Texture& atlas = *q.texture;
  // Counts texels more than half covered. Coverage is the single value of a coverage-only atlas,
  // or the fourth of four channels otherwise.
  int inked = 0;
  for (int y = static_cast<int>(q.uv[0].y * atlas.height); y < q.uv[2].y * atlas.height; ++y)
    for (int x = static_cast<int>(q.uv[0].x * atlas.width); x < q.uv[2].x * atlas.width; ++x)
      inked +=
          atlas.rgba[(static_cast<size_t>(y) * atlas.width + x) * (atlas.coverageOnly ? 1 : 4) +
                     (atlas.coverageOnly ? 0 : 3)] > 128;
  EXPECT_GT(inked, 20);
  // Shadow and outline add copies behind the text.
  t->shadow = true;
  t->outline = true;
  // 18 quads: each of the three glyphs itself plus five copies for shadow and outline together.
  EXPECT_EQ(ui->build(world).quads.size(), 3u * 6u);
}

}  // namespace
}  // namespace eng::test
