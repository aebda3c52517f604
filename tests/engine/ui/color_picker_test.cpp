// The colour picker under one finger: a press picks the swatch under it, a slide picks
// each swatch it crosses (the edge swatch once off the grid), only changes are
// announced, and the picked swatch is framed.
#include <vector>

#include "engine/ui/color_picker.h"
#include "tests/engine/ui/ui_fixture.h"

namespace eng::test {
namespace {

class ColorPickerTest : public UiFixture {
 protected:
  const std::vector<Color> kColours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1},
                                       {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
  ColorPicker* make(int columns) {
    RectTransform* rt = centred("picker", {0, 0}, {400, 200});
    auto* p = rt->object().addComponent<ColorPicker>();
    p->colors = kColours;
    p->columns = columns;
    p->spacing = 0;
    p->ringWidth = 4;
    p->onValueChanged.addListener([this](Color c) { seen.push_back(c); });
    frame();
    return p;
  }
  /// The screen centre of swatch `i`.
  Vec2 at(const ColorPicker& p, int i) const {
    const Rect r = p.rectTransform()->screenRect();
    const Rect local = p.rectTransform()->rect();
    const Rect s = p.swatchRect(i);
    const Vec2 f = (s.center() - local.min) / local.size();
    return {r.min.x + f.x * r.width(), r.max.y - f.y * r.height()};
  }
  std::vector<Color> seen;
};

TEST_F(ColorPickerTest, APressPicksAndASlidePicksEachSwatchItCrosses) {
  ColorPicker* p = make(4);  // two rows: 4 and 3 swatches
  tap(at(*p, 1));
  EXPECT_EQ(p->color(), kColours[1]);
  EXPECT_EQ(p->selectedIndex(), 1);
  tap(at(*p, 1));  // the same swatch again: no change, no event
  ASSERT_EQ(seen.size(), 1u);

  down(at(*p, 0));
  move(at(*p, 0) + Vec2(5, 0));  // within the swatch: nothing new
  move(at(*p, 2));
  move(at(*p, 6));
  move(at(*p, 6) + Vec2(0, 400));  // off the grid below: the nearest edge swatch
  move(at(*p, 3) + Vec2(600, -400));
  up(at(*p, 3) + Vec2(600, -400));
  const std::vector<Color> expected = {kColours[1], kColours[0], kColours[2], kColours[6],
                                       kColours[3]};
  EXPECT_EQ(seen, expected);

  // A press outside the grid's last row picks nothing.
  seen.clear();
  const Vec2 pastLast = at(*p, 6) + (at(*p, 6) - at(*p, 5));
  tap(pastLast);
  EXPECT_TRUE(seen.empty());
}

TEST_F(ColorPickerTest, CodeSetsTheColourAndOnlyAChangeIsAnnounced) {
  ColorPicker* p = make(7);
  p->setColorWithoutNotify(kColours[4]);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(p->selectedIndex(), 4);
  p->setColor(Color(0.5f, 0.25f, 0.1f, 1.0f));  // in no swatch: none framed
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(p->selectedIndex(), -1);
  p->setColor(Color(0.5f, 0.25f, 0.1f, 1.0f) + Color(0.001f, 0, 0, 0));  // the same to 8 bits
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ColorPickerTest, AnInactivePickerOrOneUnderAClosedGroupPicksNothing) {
  ColorPicker* p = make(7);
  p->interactable = false;
  tap(at(*p, 2));
  p->interactable = true;
  p->object().addComponent<CanvasGroup>()->interactable = false;
  tap(at(*p, 3));
  EXPECT_TRUE(seen.empty());
}

TEST_F(ColorPickerTest, DrawsEverySwatchInItsColourAndFramesThePickedOne) {
  ColorPicker* p = make(7);
  p->setColorWithoutNotify(Color(0.5f, 0.5f, 0.5f, 1.0f));
  std::vector<Quad2D> quads;
  p->buildQuads(p->rectTransform()->rect(), Color(1.0f), 1.0f, quads);
  ASSERT_EQ(quads.size(), kColours.size());
  for (size_t i = 0; i < kColours.size(); ++i) EXPECT_EQ(quads[i].color, kColours[i]);

  p->setColor(kColours[2]);
  quads.clear();
  p->buildQuads(p->rectTransform()->rect(), Color(1, 1, 1, 0.5f), 1.0f, quads);
  ASSERT_EQ(quads.size(), kColours.size() + 4);  // the square frame's four sides
  const Rect s = p->swatchRect(2);
  Vec2 lo(1e9f), hi(-1e9f);
  for (size_t i = kColours.size(); i < quads.size(); ++i)
    for (const Vec2& c : quads[i].p) lo = glm::min(lo, c), hi = glm::max(hi, c);
  EXPECT_EQ(lo, s.min - Vec2(4.0f));
  EXPECT_EQ(hi, s.max + Vec2(4.0f));
  EXPECT_FLOAT_EQ(quads[0].color.a, 0.5f);  // the graphic's alpha fades the swatches
}

TEST_F(ColorPickerTest, WithoutColoursItOffersTheDefaultPalette) {
  RectTransform* rt = centred("picker", {0, 0}, {400, 200});
  auto* p = rt->object().addComponent<ColorPicker>();
  EXPECT_EQ(p->swatches().size(), 32u);
  frame();
  EXPECT_EQ(p->selectedIndex(), 24);  // white, the greys' first
  tap(at(*p, 9));
  EXPECT_EQ(p->selectedIndex(), 9);
}

}  // namespace
}  // namespace eng::test
