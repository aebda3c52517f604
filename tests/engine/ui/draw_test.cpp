// What the interface hands to the renderer: order, colours, fills, transforms.
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/ui/ui_tween.h"
#include "tests/engine/ui/ui_fixture.h"

namespace eng::test {
namespace {

float triangleArea(Vec2 a, Vec2 b, Vec2 c) {
  return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}
float quadArea(const Quad2D& q) {
  return triangleArea(q.p[0], q.p[1], q.p[2]) + triangleArea(q.p[0], q.p[2], q.p[3]);
}
float totalArea(const DrawList2D& l) {
  float a = 0.0f;
  for (const Quad2D& q : l.quads) a += quadArea(q);
  return a;
}

class DrawTest : public UiFixture {
 protected:
  // A 200x200-pixel image at the screen centre (400 units at scale 0.5).
  Image* filled(FillMethod method, int origin, float amount) {
    Image* img = image(centred("fill", {0, 0}, {400, 400}));
    img->type = ImageType::Filled;
    img->fillMethod = method;
    img->fillOrigin = origin;
    img->fillAmount = amount;
    return img;
  }
  const Rect kScreen{{170, 380}, {370, 580}};
};

TEST_F(DrawTest, ChildrenDrawOverParentsAndCanvasesBySortOrder) {
  RectTransform* parent = centred("parent", {0, 0}, {400, 400});
  image(parent, Color(1, 0, 0, 1));
  image(centred("child", {0, 0}, {100, 100}, &parent->object()), Color(0, 1, 0, 1));
  image(centred("sibling", {0, 0}, {50, 50}), Color(0, 0, 1, 1));
  Canvas* top = createCanvas(world, "top");
  top->sortOrder = 5;
  image(centred("on top", {0, 0}, {10, 10}, &top->object()), Color(1, 1, 0, 1));
  Canvas* below = createCanvas(world, "below");
  below->sortOrder = -5;
  image(centred("below", {0, 0}, {10, 10}, &below->object()), Color(0, 1, 1, 1));
  std::vector<Color> order;
  ui->setSink([&](const DrawList2D& l) {
    for (const Quad2D& q : l.quads) order.push_back(q.color);
  });
  frame();
  EXPECT_EQ(order, (std::vector<Color>{
                       {0, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}}));
  EXPECT_EQ(ui->lastDrawList().size, Vec2(540, 960));
  // Inactive objects and disabled graphics draw nothing, their subtrees neither.
  parent->object().setActive(false);
  top->setEnabled(false);
  order.clear();
  frame();
  EXPECT_EQ(order, (std::vector<Color>{{0, 1, 1, 1}, {0, 0, 1, 1}}));
}

TEST_F(DrawTest, ACaptureEndsWhereTheFirstCanvasKeptOutOfCapturesBegins) {
  image(centred("play", {0, 0}, {100, 100}));
  Canvas* controls = createCanvas(world, "controls");
  controls->sortOrder = 10;
  controls->shownInCaptures = false;
  image(centred("button", {0, 0}, {10, 10}, &controls->object()));
  Canvas* xray = createCanvas(world, "xray");
  xray->sortOrder = 5;
  image(centred("shot", {0, 0}, {10, 10}, &xray->object()));
  DrawList2D list = ui->build(world);
  ASSERT_EQ(list.quads.size(), 3u);
  EXPECT_EQ(list.capturedQuads, 2u) << "the play and the x-ray shot, not the controls";
  controls->shownInCaptures = true;
  EXPECT_GE(ui->build(world).capturedQuads, 3u);
  // One canvas alone.
  EXPECT_EQ(ui->build(world, [&](const Canvas& c) { return &c == xray; }).quads.size(), 1u);
}

TEST_F(DrawTest, CanvasGroupAlphaMultipliesDownTheTree) {
  RectTransform* panel = centred("panel", {0, 0}, {400, 400});
  panel->object().addComponent<CanvasGroup>()->alpha = 0.5f;
  RectTransform* inner = centred("inner", {0, 0}, {200, 200}, &panel->object());
  auto* innerGroup = inner->object().addComponent<CanvasGroup>();
  innerGroup->alpha = 0.5f;
  image(inner, Color(1, 1, 1, 0.8f));
  EXPECT_NEAR(ui->build(world).quads.at(0).color.a, 0.2f, 1e-6f);
  EXPECT_NEAR(groupStateOf(inner->object()).alpha, 0.25f, 1e-6f);
  innerGroup->ignoreParentGroups = true;
  EXPECT_NEAR(ui->build(world).quads.at(0).color.a, 0.4f, 1e-6f);
  // A faded-out group draws nothing but still blocks the pointer.
  innerGroup->alpha = 0.0f;
  EXPECT_TRUE(ui->build(world).quads.empty());
  EXPECT_NE(ui->raycast(world, centreOf(inner)), nullptr);
  // The shortcut tween fades it back in.
  tweenAlpha(*tweens, *innerGroup, 1.0f, 0.25f);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_FLOAT_EQ(innerGroup->alpha, 1.0f);
  EXPECT_NEAR(ui->lastDrawList().quads.at(0).color.a, 0.8f, 1e-6f);
}

TEST_F(DrawTest, SimpleImageCoversItsRectangleWithTheSpriteRegion) {
  Image* img = image(centred("img", {0, 0}, {400, 400}));
  img->sprite = Sprite::solid(8, 8, Color(1));
  img->sprite->uv = Vec4(0.25f, 0.5f, 0.75f, 1.0f);
  const DrawList2D l = ui->build(world);
  ASSERT_EQ(l.quads.size(), 1u);
  const Quad2D& q = l.quads[0];
  EXPECT_EQ(q.texture, img->sprite->texture);
  EXPECT_EQ(q.p[0], kScreen.min);
  EXPECT_EQ(q.p[2], kScreen.max);
  EXPECT_EQ(q.uv[0], Vec2(0.25f, 0.5f));
  EXPECT_EQ(q.uv[2], Vec2(0.75f, 1.0f));
  // preserveAspect fits a 2:1 picture inside, centred.
  img->sprite = Sprite::solid(200, 100, Color(1));
  img->setNativeSize();
  EXPECT_EQ(img->rectTransform()->size(), Vec2(200, 100));
  img->rectTransform()->setSize({400, 400});
  img->preserveAspect = true;
  expectRectNear(Rect{ui->build(world).quads[0].p[0], ui->build(world).quads[0].p[2]},
                 {{170, 430}, {370, 530}});
}

TEST_F(DrawTest, LinearFillsCropGeometryAndTextureTogether) {
  struct Case {
    FillMethod method;
    int origin;
    Rect screen;
    Vec2 uvMin, uvMax;
  };
  const Case cases[] = {
      {FillMethod::Horizontal, kFillOriginLeft, {{170, 380}, {230, 580}}, {0, 0}, {0.3f, 1}},
      {FillMethod::Horizontal, kFillOriginRight, {{310, 380}, {370, 580}}, {0.7f, 0}, {1, 1}},
      {FillMethod::Vertical, kFillOriginBottom, {{170, 520}, {370, 580}}, {0, 0.7f}, {1, 1}},
      {FillMethod::Vertical, kFillOriginTop, {{170, 380}, {370, 440}}, {0, 0}, {1, 0.3f}},
  };
  Image* img = filled(FillMethod::Horizontal, 0, 0.3f);
  img->sprite = Sprite::solid(4, 4, Color(1));
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    const DrawList2D l = ui->build(world);
    ASSERT_EQ(l.quads.size(), 1u);
    expectRectNear(Rect{l.quads[0].p[0], l.quads[0].p[2]}, c.screen, 1e-3f);
    EXPECT_NEAR(l.quads[0].uv[0].x, c.uvMin.x, 1e-5f);
    EXPECT_NEAR(l.quads[0].uv[0].y, c.uvMin.y, 1e-5f);
    EXPECT_NEAR(l.quads[0].uv[2].x, c.uvMax.x, 1e-5f);
    EXPECT_NEAR(l.quads[0].uv[2].y, c.uvMax.y, 1e-5f);
  }
  img->fillAmount = 0.0f;
  EXPECT_TRUE(ui->build(world).quads.empty());
}

TEST_F(DrawTest, RadialFillSweepsQuadrantsFromItsOrigin) {
  Image* img = filled(FillMethod::Radial360, kRadialOriginTop, 0.25f);
  const float full = 200.0f * 200.0f;
  const Vec2 c = kScreen.center();
  // A quarter from the top, clockwise: exactly the top-right quadrant.
  DrawList2D l = ui->build(world);
  EXPECT_NEAR(totalArea(l), full / 4, 1e-2f);
  for (const Quad2D& q : l.quads)
    for (Vec2 p : q.p) {
      EXPECT_GE(p.x, c.x - 1e-3f);
      EXPECT_LE(p.y, c.y + 1e-3f);
    }
  // Counter-clockwise: the top-left one.
  img->fillClockwise = false;
  l = ui->build(world);
  EXPECT_NEAR(totalArea(l), full / 4, 1e-2f);
  for (const Quad2D& q : l.quads)
    for (Vec2 p : q.p) EXPECT_LE(p.x, c.x + 1e-3f);
  img->fillClockwise = true;
  for (float amount : {0.125f, 0.5f, 0.75f, 0.875f}) {
    img->fillAmount = amount;
    EXPECT_NEAR(totalArea(ui->build(world)), full * amount, 1e-1f) << amount;
  }
  // Past a corner the edge point lies on the square: a timer at 3/8 from the top
  // ends at the bottom-right corner.
  img->fillAmount = 0.375f;
  l = ui->build(world);
  const Quad2D& last = l.quads.back();
  EXPECT_NEAR(last.p[2].x, kScreen.max.x, 1e-2f);
  EXPECT_NEAR(last.p[2].y, kScreen.max.y, 1e-2f);
  img->fillAmount = 1.0f;
  EXPECT_EQ(ui->build(world).quads.size(), 1u);
  img->fillAmount = 0.0f;
  EXPECT_TRUE(ui->build(world).quads.empty());
  // The fill shortcut animates it.
  tweenFillAmount(*tweens, *img, 0.5f, 0.2f).setEase(Ease::Linear);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_FLOAT_EQ(img->fillAmount, 0.5f);
  EXPECT_NEAR(totalArea(ui->lastDrawList()), full / 2, 1e-1f);
}

TEST_F(DrawTest, SlicedImageKeepsCornersAndStretchesTheMiddle) {
  Image* img = image(centred("panel", {0, 0}, {400, 400}));
  img->type = ImageType::Sliced;
  img->sprite = Sprite::solid(40, 40, Color(1));
  img->sprite->border = Vec4(10, 20, 10, 20);  // left, bottom, right, top pixels
  DrawList2D l = ui->build(world);
  ASSERT_EQ(l.quads.size(), 9u);
  EXPECT_NEAR(totalArea(l), 200.0f * 200.0f, 1e-1f);
  // Bottom-left corner cell: 10x20 units = 5x10 pixels, the texture's bottom-left.
  const Quad2D& corner = l.quads[0];
  expectRectNear(Rect{corner.p[0], corner.p[2]}, {{170, 570}, {175, 580}});
  EXPECT_EQ(corner.uv[0], Vec2(0.0f, 0.5f));
  EXPECT_EQ(corner.uv[2], Vec2(0.25f, 1.0f));
  img->fillCenter = false;
  EXPECT_EQ(ui->build(world).quads.size(), 8u);
  // Smaller than its borders: the borders shrink together and still cover the box.
  img->rectTransform()->sizeDelta = Vec2(10, 20);
  img->fillCenter = true;
  l = ui->build(world);
  EXPECT_NEAR(totalArea(l), 5.0f * 10.0f, 1e-3f);
}

TEST_F(DrawTest, RectMaskCutsChildrenAndTheirHits) {
  RectTransform* button = centred("banner", {0, 0}, {400, 200});
  image(button);
  button->object().addComponent<RectMask>();
  // A shine half outside the banner on the right.
  RectTransform* shine = centred("shine", {200, 0}, {100, 400}, &button->object());
  Image* shineImage = image(shine, Color(1, 1, 0, 1));
  shineImage->sprite = Sprite::solid(2, 2, Color(1));
  const DrawList2D l = ui->build(world);
  ASSERT_EQ(l.quads.size(), 2u);
  // The banner itself is not cut; the shine is cut to the banner: 25x100 pixels left.
  const Quad2D& q = l.quads[1];
  expectRectNear(Rect{q.p[0], q.p[2]}, {{345, 430}, {370, 530}});
  EXPECT_NEAR(q.uv[0].x, 0.0f, 1e-5f);
  EXPECT_NEAR(q.uv[2].x, 0.5f, 1e-5f);
  EXPECT_NEAR(q.uv[0].y, 0.25f, 1e-5f);
  EXPECT_NEAR(q.uv[2].y, 0.75f, 1e-5f);
  // Outside the mask the child is not hit either.
  EXPECT_EQ(ui->raycast(world, {380, 480}), nullptr);
  EXPECT_EQ(ui->raycast(world, {360, 480}), shineImage);
  // Moved wholly outside it draws nothing.
  shine->setAnchoredPositionX(400);
  EXPECT_EQ(ui->build(world).quads.size(), 1u);
}

TEST_F(DrawTest, ShadowAndOutlineDrawRecolouredCopiesBehind) {
  RectTransform* rt = centred("card", {0, 0}, {100, 100});
  image(rt, Color(1, 1, 1, 0.5f));
  auto* outline = rt->object().addComponent<Outline>();
  outline->effectColor = Color(1, 0, 0, 1);
  outline->effectDistance = Vec2(4, -4);
  DrawList2D l = ui->build(world);
  ASSERT_EQ(l.quads.size(), 5u);
  EXPECT_EQ(l.quads[0].color, Color(1, 0, 0, 0.5f));
  // Units, y up: (4, -4) moves 2 px right and 2 px down.
  EXPECT_EQ(l.quads[0].p[0], l.quads[4].p[0] + Vec2(2, 2));
  EXPECT_EQ(l.quads[4].color, Color(1, 1, 1, 0.5f));
  // The game removes the effect from a card: it stops drawing.
  world.destroy(outline);
  frame();
  EXPECT_EQ(ui->lastDrawList().quads.size(), 1u);
}

TEST_F(DrawTest, RotationAndScaleOfTheTransformApply) {
  RectTransform* rt = centred("spin", {0, 0}, {400, 200});
  image(rt);
  rt->transform().setLocalEulerAngles({0, 0, 90});
  DrawList2D l = ui->build(world);
  // 200x100 pixels turned a quarter: its top-left corner is now at the bottom-left as
  // seen on the screen (y down), 50 px left and 100 px below the centre.
  EXPECT_NEAR(l.quads[0].p[0].x, 270 - 50, 1e-3f);
  EXPECT_NEAR(l.quads[0].p[0].y, 480 + 100, 1e-3f);
  rt->transform().setLocalEulerAngles({0, 0, 0});
  rt->transform().setLocalScale(Vec3(1.5f));
  l = ui->build(world);
  expectRectNear(Rect{l.quads[0].p[0], l.quads[0].p[2]}, {{120, 405}, {420, 555}});
  // A punch on the scale ends back where it started.
  tweens->punchScale(rt->transform(), Vec3(0.2f), 0.3f, 10, 1.0f);
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_NEAR(rt->transform().localScale().x, 1.5f, 1e-4f);
}

TEST_F(DrawTest, ColourTweensOnImagesAndLabels) {
  Image* img = image(centred("img", {0, 0}, {100, 100}));
  Text* label = centred("label", {0, 300}, {400, 100})->object().addComponent<Text>();
  label->text = "x";
  tweenColor(*tweens, *label, Color(1, 0, 0, 1), 0.1f);
  tweenAlpha(*tweens, *img, 0.0f, 0.1f);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(label->color, Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(img->color.a, 0.0f);
  // A tween bound to a destroyed widget stops silently.
  auto h = tweenAlpha(*tweens, *img, 1.0f, 1.0f);
  world.destroy(&img->object());
  frame();
  frame();
  EXPECT_FALSE(h.active());
}

// Graphics keep last frame's quads while nothing of them changes, recolour them on a
// fade and map them again when they slide: after every kind of change the list must be
// exactly the one a graphic built from nothing gives.
TEST_F(DrawTest, KeptQuadsMatchAFreshBuildThroughEveryChange) {
  RectTransform* panel = centred("panel", {0, 0}, {800, 800});
  auto* group = panel->object().addComponent<CanvasGroup>();
  Image* plain = image(centred("plain", {-100, 100}, {200, 100}, &panel->object()));
  Image* fill = image(centred("fill", {100, 100}, {200, 200}, &panel->object()));
  fill->type = ImageType::Filled;
  fill->fillAmount = 0.3f;
  Text* label =
      centred("label", {0, -200}, {600, 200}, &panel->object())->object().addComponent<Text>();
  label->text = "ab<color=#00ff00>cd</color>";
  label->outline = true;
  label->shadow = true;
  auto* fx = plain->object().addComponent<Shadow>();
  auto all = [&] { return std::vector<Graphic*>{plain, fill, label}; };
  auto same = [](const Quad2D& a, const Quad2D& b) {
    for (int i = 0; i < 4; ++i)
      if (a.p[i] != b.p[i] || a.uv[i] != b.uv[i]) return false;
    return a.color == b.color && a.texture == b.texture && a.alphaIsCoverage == b.alphaIsCoverage;
  };
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"slide", [&] { panel->setAnchoredPosition(Vec2(30.0f, -20.0f)); }},
      {"fade", [&] { group->alpha = 0.5f; }},
      {"fade and slide", [&] { group->alpha = 0.25f, panel->setAnchoredPosition(Vec2(0.0f)); }},
      {"colour", [&] { label->color = Color(1, 0, 0, 1), plain->color = Color(0, 0, 1, 0.5f); }},
      {"tint", [&] { label->setTint(Color(0.5f, 0.5f, 0.5f, 1.0f)); }},
      {"text", [&] { label->text = "abc"; }},
      {"outline", [&] { label->outline = false, label->shadowOffset = Vec2(4.0f, -4.0f); }},
      {"fill", [&] { fill->fillAmount = 0.8f; }},
      {"sprite", [&] { fill->sprite = Sprite::solid(4, 4, Color(1.0f)); }},
      {"scale", [&] { panel->transform().setLocalScale(Vec3(1.5f)); }},
      {"shadow", [&] { fx->effectColor = Color(1, 0, 0, 1), fx->effectDistance = Vec2(5, 5); }},
      {"shadow off", [&] { fx->setEnabled(false); }},
      {"mask", [&] { panel->object().addComponent<RectMask>(); }},
      {"mask moved", [&] { panel->sizeDelta = Vec2(300.0f, 300.0f); }},
      {"screen",
       [&] {
         ui->setScreenSize({600.0f, 1000.0f});
       }},
  };
  frame();
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    frame();
    const std::vector<Quad2D> kept = ui->lastDrawList().quads;
    for (Graphic* g : all()) g->drawCache().valid = false;
    const std::vector<Quad2D> fresh = ui->build(world).quads;
    ASSERT_FALSE(fresh.empty());
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_TRUE(same(kept[i], fresh[i])) << "quad " << i;
  }
}

}  // namespace
}  // namespace eng::test
