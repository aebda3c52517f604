// Anchors, pivots and anchored positions on the 1080x1920 reference, screen
// conversions, and how the layout follows the transform.
#include <cmath>
#include <map>

#include "engine/core/reflect.h"
#include "tests/engine/ui/ui_fixture.h"

namespace eng::test {
namespace {

struct LayoutCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, pos, sizeDelta;
  Rect portrait;  // screen pixels at 540x960 (scale 0.5)
  Rect square;    // screen pixels at 1080x1080, matching width (scale 1)
};

const LayoutCase kCases[] = {
    {"top-left corner",
     {0, 1},
     {0, 1},
     {0, 1},
     {20, -30},
     {200, 100},
     {{10, 15}, {110, 65}},
     {{20, 30}, {220, 130}}},
    {"centre",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {100, 100},
     {{245, 455}, {295, 505}},
     {{490, 490}, {590, 590}}},
    {"centre, offset up-right, pivot at bottom-left",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {40, 60},
     {100, 50},
     {{290, 425}, {340, 450}},
     {{580, 430}, {680, 480}}},
    {"stretched with a margin",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-100, -100},
     {{25, 25}, {515, 935}},
     {{50, 50}, {1030, 1030}}},
    {"bottom-right corner",
     {1, 0},
     {1, 0},
     {1, 0},
     {-10, 10},
     {100, 50},
     {{485, 930}, {535, 955}},
     {{970, 1020}, {1070, 1070}}},
    {"top bar stretched across",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, -138},
     {0, 120},
     {{0, 69}, {540, 129}},
     {{0, 138}, {1080, 258}}},
};

class LayoutTest : public UiFixture {};

TEST_F(LayoutTest, AnchorsPivotsAndPositionsAtPortraitAndSquareScreens) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    RectTransform* rt = box(c.name, c.anchorMin, c.anchorMax, c.pivot, c.pos, c.sizeDelta);
    ui->setScreenSize({540, 960});
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    expectRectNear(rt->screenRect(), c.portrait);
    ui->setScreenSize({1080, 1080});
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    expectRectNear(rt->screenRect(), c.square);
    // The authored values survive the change of screen.
    EXPECT_EQ(rt->anchoredPosition(), c.pos);
    EXPECT_EQ(rt->sizeDelta, c.sizeDelta);
  }
}

TEST_F(LayoutTest, CanvasSpansTheScreenInReferenceUnits) {
  struct ScaleCase {
    Vec2 screen;
    float match;
    float scale;
    Vec2 canvasSize;
  };
  const ScaleCase cases[] = {
      {{540, 960}, 0.0f, 0.5f, {1080, 1920}},
      {{540, 960}, 1.0f, 0.5f, {1080, 1920}},
      {{1080, 1080}, 1.0f, 0.5625f, {1920, 1920}},
      // Halfway blends the two ratios geometrically: sqrt(1 * 0.5625).
      {{1080, 1080}, 0.5f, 0.75f, {1440, 1440}},
      {{1920, 1080}, 0.0f, 1920.0f / 1080.0f, {1080, 607.5f}},
  };
  for (const ScaleCase& c : cases) {
    ui->setScreenSize(c.screen);
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
    const Rect r = canvasRect()->rect();
    EXPECT_NEAR(r.width(), c.canvasSize.x, 1e-2f);
    EXPECT_NEAR(r.height(), c.canvasSize.y, 1e-2f);
    expectRectNear(canvasRect()->screenRect(), {{0, 0}, c.screen}, 1e-2f);
  }
  canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  canvas->constantScaleFactor = 2.0f;
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
}

TEST_F(LayoutTest, NestedRectanglesStretchWithTheirParent) {
  RectTransform* panel = box("panel", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectTransform* child =
      box("child", {0.25f, 0}, {0.75f, 1}, {0.5f, 0}, {0, 10}, {0, -20}, &panel->object());
  // The panel is the bottom half of the canvas: 1080 x 960 units.
  EXPECT_EQ(panel->size(), Vec2(1080, 960));
  EXPECT_EQ(child->size(), Vec2(540, 940));
  expectRectNear(child->screenRect(), {{135, 485}, {405, 955}});
  // A taller screen grows the panel; the child's anchored position stays.
  ui->setScreenSize({540, 1170});
  EXPECT_NEAR(panel->size().y, 1170.0f, 1e-3f);
  EXPECT_EQ(child->anchoredPosition(), Vec2(0, 10));
  EXPECT_NEAR(child->screenRect().max.y, 1170.0f - 5.0f, 1e-3f);
}

TEST_F(LayoutTest, TransformMovesAreAnchoredPositionMoves) {
  RectTransform* rt = box("counter", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -40}, {300, 100});
  Transform& t = rt->transform();
  // Canvas-local position is the anchor reference (top centre, y 960) plus the offset.
  EXPECT_EQ(Vec2(t.localPosition()), Vec2(0, 920));
  t.setLocalPosition(t.localPosition() + Vec3(5, -98, 0));
  EXPECT_EQ(rt->anchoredPosition(), Vec2(5, -138));
  rt->setAnchoredPositionY(-247);
  EXPECT_EQ(Vec2(t.localPosition()), Vec2(5, 960 - 247));
  // World space under an overlay canvas is window pixels, y up.
  EXPECT_NEAR(t.position().x, 270 + 2.5f, 1e-3f);
  EXPECT_NEAR(t.position().y, 960 - 247 * 0.5f, 1e-3f);
}

TEST_F(LayoutTest, TweeningAnchoredPositionReachesTheTarget) {
  RectTransform* rt = box("timer", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -100}, {300, 100});
  auto h = tweenAnchorPosY(*tweens, *rt, -247.0f, 0.5f);
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_FALSE(h.active());
  EXPECT_NEAR(rt->anchoredPosition().y, -247.0f, 1e-3f);
}

TEST_F(LayoutTest, ScreenPointToLocalRoundTripsThroughRotationAndScale) {
  RectTransform* parent = centred("parent", {100, -200}, {400, 400});
  RectTransform* rt = box("rotated", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {30, 40},
                          {200, 120}, &parent->object());
  parent->transform().setLocalScale(Vec3(1.5f));
  rt->transform().setLocalEulerAngles({0, 0, 30});
  ui->setScreenSize({800, 1000});
  frame();  // the frame start moves the canvas to the new screen
  for (Vec2 local : {Vec2(0, 0), Vec2(37, -12), Vec2(-50, 30), Vec2(150, -90)}) {
    const Vec3 w = rt->transform().transformPoint(Vec3(local, 0));
    const Vec2 screen(w.x, ui->screenSize().y - w.y);
    Vec2 back;
    ASSERT_TRUE(screenPointToLocalPointInRectangle(*rt, screen, back));
    EXPECT_NEAR(back.x, local.x, 1e-2f);
    EXPECT_NEAR(back.y, local.y, 1e-2f);
  }
  // Containment follows the rotated outline, not its bounding box.
  const Rect r = rt->rect();
  auto screenOf = [&](Vec2 local) {
    const Vec3 w = rt->transform().transformPoint(Vec3(local, 0));
    return Vec2(w.x, ui->screenSize().y - w.y);
  };
  EXPECT_TRUE(rectangleContainsScreenPoint(*rt, screenOf(r.max - Vec2(1))));
  EXPECT_FALSE(rectangleContainsScreenPoint(*rt, screenOf(r.max + Vec2(1, -2))));
  EXPECT_FALSE(rectangleContainsScreenPoint(*rt, screenOf({r.min.x - 1, r.center().y})));
}

// Writes the named Vec2 and float fields it is given, like a content reader.
class SetFields : public FieldVisitor {
 public:
  std::map<std::string, Vec2> vec2s;
  std::map<std::string, float> floats;
  void visit(const char*, bool&) override {}
  void visit(const char*, int&) override {}
  void visit(const char* n, float& v) override {
    if (auto it = floats.find(n); it != floats.end()) v = it->second;
  }
  void visit(const char*, std::string&) override {}
  void visit(const char* n, Vec2& v) override {
    if (auto it = vec2s.find(n); it != vec2s.end()) v = it->second;
  }
  void visit(const char*, Vec3&) override {}
  void visit(const char*, Vec4&) override {}
  void visit(const char*, Quat&) override {}
  void visitObject(const char*, Ref<Object>&) override {}
  void visitComponent(const char*, const ComponentSlot&) override {}
  void visitAsset(const char*, const AssetSlot&) override {}
  void visitList(const char*, const ListSlot&) override {}
};

TEST_F(LayoutTest, FieldsReadFromContentBeforeAttachingApplyOnAttach) {
  SetFields fields;
  fields.vec2s = {{"anchorMin", {0, 1}},
                  {"anchorMax", {0, 1}},
                  {"pivot", {0, 1}},
                  {"anchoredPosition", {20, -30}},
                  {"sizeDelta", {200, 100}}};
  fields.floats = {{"maxValue", 10}, {"value", 4}};
  // A content check reads fields into components that have no object.
  auto rt = std::make_unique<RectTransform>();
  rt->reflect(fields);
  auto slider = std::make_unique<Slider>();
  slider->reflect(fields);
  EXPECT_EQ(slider->value(), 4.0f);
  // Built for real, the anchored position wins over the transform's own.
  Object* o = world.createObject("from content", &canvas->object());
  o->transform().setLocalPosition({999, 999, 0});
  RectTransform* attached = o->addComponent<RectTransform>();
  attached->reflect(fields);
  expectRectNear(attached->screenRect(), {{10, 15}, {110, 65}});
}

TEST_F(LayoutTest, AnUnplacedObjectSitsAtItsAnchorUnderAnOffCentrePivot) {
  // A parent pivoted at its top-left corner; a child anchored at the parent's centre
  // whose content writes anchoredPosition [0, 0] (indistinguishable from the default).
  RectTransform* parent = createUiObject(world, "parent", &canvas->object());
  parent->set({0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 200});
  SetFields fields;
  fields.vec2s = {{"anchorMin", {0.5f, 0.5f}},
                  {"anchorMax", {0.5f, 0.5f}},
                  {"pivot", {0.5f, 0.5f}},
                  {"anchoredPosition", {0, 0}},
                  {"sizeDelta", {100, 100}}};
  Object* o = world.createObject("child", &parent->object());
  RectTransform* child = o->addComponent<RectTransform>();
  child->reflect(fields);
  // Parent covers (0,0)-(200,100) on the 540x960 screen; the child is centred in it.
  expectRectNear(child->screenRect(), {{75, 25}, {125, 75}});
}

TEST_F(LayoutTest, ConversionNeedsACanvas) {
  RectTransform* loose = createUiObject(world, "loose");
  Vec2 local(7, 7);
  EXPECT_FALSE(screenPointToLocalPointInRectangle(*loose, {10, 10}, local));
  EXPECT_EQ(local, Vec2(7, 7));
  EXPECT_FALSE(rectangleContainsScreenPoint(*loose, {10, 10}));
  EXPECT_EQ(loose->screenRect(), Rect{});
}

TEST_F(LayoutTest, WorldCanvasProjectsThroughTheCamera) {
  Canvas* wc = createCanvas(world, "label in the room");
  wc->renderMode = CanvasRenderMode::WorldSpace;
  auto* rt = wc->object().getComponent<RectTransform>();
  rt->sizeDelta = Vec2(2, 1);
  wc->transform().setPosition({10, 5, 0});
  // Without a camera nothing can be projected.
  EXPECT_EQ(rt->screenRect(), Rect{});
  // A plain orthographic camera: 100 pixels per world unit, origin at the screen centre.
  UiCamera cam;
  cam.worldToScreen = [](Vec3 w) { return Vec3(270 + w.x * 100, 480 - w.y * 100, 10); };
  cam.screenRay = [](Vec2 s, Vec3& o, Vec3& d) {
    o = Vec3((s.x - 270) / 100, (480 - s.y) / 100, -10);
    d = Vec3(0, 0, 1);
  };
  ui->setCamera(cam);
  expectRectNear(rt->screenRect(), {{1170, -70}, {1370, 30}});
  Vec2 local;
  ASSERT_TRUE(screenPointToLocalPointInRectangle(*rt, {1270 + 50, -20 + 25}, local));
  EXPECT_NEAR(local.x, 0.5f, 1e-4f);
  EXPECT_NEAR(local.y, -0.25f, 1e-4f);
}

}  // namespace
}  // namespace eng::test
