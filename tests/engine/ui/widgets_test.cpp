// Pointer events, buttons, toggles, sliders and canvas groups, driven through the
// real Input system and the world's frame loop.
#include "tests/engine/ui/ui_fixture.h"

namespace eng::test {
namespace {

// Records the pointer events an object receives, in order.
class Recorder : public Component, public PointerHandler {
 public:
  std::vector<std::string> events;
  void onPointerEnter(const PointerEventData&) override { events.push_back("enter"); }
  void onPointerExit(const PointerEventData&) override { events.push_back("exit"); }
  void onPointerDown(const PointerEventData&) override { events.push_back("down"); }
  void onPointerUp(const PointerEventData&) override { events.push_back("up"); }
  void onPointerClick(const PointerEventData&) override { events.push_back("click"); }
  void onPointerDrag(const PointerEventData&) override { events.push_back("drag"); }
};

using Strings = std::vector<std::string>;

class WidgetTest : public UiFixture {
 protected:
  WidgetTest() {
    buttonRect = centred("button", {0, 0}, {300, 120});
    btn = button(buttonRect, &clicks);
    inside = centreOf(buttonRect);
    outside = inside + Vec2(0, 200);
  }
  RectTransform* buttonRect = nullptr;
  Button* btn = nullptr;
  int clicks = 0;
  Vec2 inside, outside;
};

TEST_F(WidgetTest, ButtonClicksOnPressAndReleaseOverIt) {
  down(inside);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(btn->isPressed());
  up(inside);
  EXPECT_EQ(clicks, 1);
  // Press and release inside one frame counts too.
  push(InputEvent::Type::PointerDown, inside);
  push(InputEvent::Type::PointerUp, inside);
  frame();
  EXPECT_EQ(clicks, 2);
  // Leaving and coming back before the release still clicks.
  down(inside);
  move(outside);
  move(inside);
  up(inside);
  EXPECT_EQ(clicks, 3);
}

TEST_F(WidgetTest, ButtonDoesNotClickWhenReleasedElsewhereOrPressedElsewhere) {
  down(inside);
  move(outside);
  up(outside);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(btn->isPressed());
  down(outside);
  move(inside);
  up(inside);
  EXPECT_EQ(clicks, 0);
}

TEST_F(WidgetTest, ButtonDoesNotClickWhenNotInteractableAndGreysOut) {
  btn->interactable = false;
  tap(inside);
  EXPECT_EQ(clicks, 0);
  ASSERT_EQ(ui->lastDrawList().quads.size(), 1u);
  EXPECT_EQ(ui->lastDrawList().quads[0].color, btn->colors.disabled);
  btn->interactable = true;
  // A canvas group above that is not interactable locks it too.
  auto* group = canvas->object().addComponent<CanvasGroup>();
  group->interactable = false;
  tap(inside);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(btn->isInteractable());
  group->interactable = true;
  tap(inside);
  EXPECT_EQ(clicks, 1);
  // A disabled button or an inactive object gets nothing.
  btn->setEnabled(false);
  tap(inside);
  buttonRect->object().setActive(false);
  btn->setEnabled(true);
  tap(inside);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, ButtonTintsWhenHoveredAndPressedWithoutTouchingItsColour) {
  Image* img = buttonRect->object().getComponent<Image>();
  img->color = Color(0.5f, 1, 1, 1);
  move(inside);
  EXPECT_EQ(ui->lastDrawList().quads[0].color, img->color * btn->colors.highlighted);
  down(inside);
  EXPECT_EQ(ui->lastDrawList().quads[0].color, img->color * btn->colors.pressed);
  move(outside);
  EXPECT_EQ(ui->lastDrawList().quads[0].color, img->color * btn->colors.normal);
  EXPECT_EQ(img->color, Color(0.5f, 1, 1, 1));
}

TEST_F(WidgetTest, ListenersAreAddedRemovedAndCleared) {
  Strings calls;
  const int a = btn->onClick.addListener([&] { calls.push_back("a"); });
  const int b = btn->onClick.addListener([&] { calls.push_back("b"); });
  EXPECT_NE(a, b);
  EXPECT_EQ(btn->onClick.listenerCount(), 3u);
  tap(inside);
  EXPECT_EQ(calls, (Strings{"a", "b"}));
  EXPECT_TRUE(btn->onClick.removeListener(a));
  EXPECT_FALSE(btn->onClick.removeListener(a));
  tap(inside);
  EXPECT_EQ(calls, (Strings{"a", "b", "b"}));
  btn->onClick.removeAllListeners();
  tap(inside);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(clicks, 2);
  // Replacing the handlers from inside a click (a widget re-wiring itself) is safe:
  // the removed one is not called, the added one waits for the next click.
  int replaced = 0, later = 0;
  int first = 0;
  first = btn->onClick.addListener([&] {
    btn->onClick.removeAllListeners();
    btn->onClick.addListener([&] { ++later; });
    ++replaced;
  });
  btn->onClick.addListener([&] { ADD_FAILURE() << "removed during the same invoke"; });
  (void)first;
  btn->press();
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(later, 0);
  btn->press();
  EXPECT_EQ(later, 1);
}

TEST_F(WidgetTest, TopmostRaycastTargetGetsTheEvents) {
  // A child image without a handler passes events up to the button.
  image(centred("icon", {0, 0}, {50, 50}, &buttonRect->object()));
  tap(inside);
  EXPECT_EQ(clicks, 1);
  // A later sibling drawn over the button blocks it.
  RectTransform* cover = centred("cover", {0, 0}, {400, 400});
  Image* coverImage = image(cover);
  tap(inside);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(input->pointerOverUi);  // a plain picture is not interactive
  // Unless it is not a raycast target, or its group lets rays through.
  coverImage->raycastTarget = false;
  tap(inside);
  EXPECT_EQ(clicks, 2);
  coverImage->raycastTarget = true;
  cover->object().addComponent<CanvasGroup>()->blocksRaycasts = false;
  tap(inside);
  EXPECT_EQ(clicks, 3);
  // A canvas with a higher sort order is on top whatever the creation order.
  Canvas* back = createCanvas(world, "back");
  back->sortOrder = -1;
  int backClicks = 0;
  button(centred("under", {0, 0}, {300, 120}, &back->object()), &backClicks);
  tap(inside);
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(backClicks, 0);
  back->sortOrder = 1;
  tap(inside);
  EXPECT_EQ(backClicks, 1);
}

TEST_F(WidgetTest, PointerEventsArriveInOrderAndMarkThePointerOverUi) {
  auto* rec = buttonRect->object().addComponent<Recorder>();
  move(inside);
  EXPECT_TRUE(input->pointerOverUi);
  down(inside);
  move(inside + Vec2(5, 0));
  up(inside + Vec2(5, 0));
  move(outside);
  EXPECT_FALSE(input->pointerOverUi);
  EXPECT_EQ(rec->events, (Strings{"enter", "down", "drag", "up", "click", "exit"}));
  // Dragging from the widget off it keeps the pointer counted as over the interface.
  rec->events.clear();
  down(inside);
  move(outside);
  EXPECT_TRUE(input->pointerOverUi);
  up(outside);
  EXPECT_FALSE(input->pointerOverUi);
  EXPECT_EQ(rec->events, (Strings{"enter", "down", "exit", "drag", "up"}));
}

TEST_F(WidgetTest, EventTriggerForwardsEnterAndExitWhileEnabled) {
  RectTransform* panel = centred("info", {0, 600}, {400, 200});
  image(panel);
  auto* trigger = panel->object().addComponent<EventTrigger>();
  bool onUi = false;
  trigger->onEnter.addListener([&] { onUi = true; });
  trigger->onExit.addListener([&] { onUi = false; });
  move(centreOf(panel));
  EXPECT_TRUE(onUi);
  move(outside);
  EXPECT_FALSE(onUi);
  // Moving onto a button inside the panel keeps the panel entered.
  int enters = 0;
  trigger->onEnter.addListener([&] { ++enters; });
  move(centreOf(panel) + Vec2(-60, 0));
  int childClicks = 0;
  RectTransform* child = centred("inner button", {100, 0}, {100, 100}, &panel->object());
  button(child, &childClicks);
  move(centreOf(child));
  EXPECT_TRUE(onUi);
  EXPECT_EQ(enters, 1);
  EXPECT_TRUE(child->object().getComponent<Button>()->isHovered());
  move(centreOf(panel) + Vec2(-60, 0));
  EXPECT_TRUE(onUi);
  EXPECT_FALSE(child->object().getComponent<Button>()->isHovered());
  move(outside);
  trigger->setEnabled(false);
  move(centreOf(panel));
  EXPECT_FALSE(onUi);
}

TEST_F(WidgetTest, ToggleFlipsAndNotifies) {
  RectTransform* rt = centred("toggle", {0, 400}, {100, 100});
  image(rt);
  auto* mark = image(centred("mark", {0, 0}, {60, 60}, &rt->object()));
  auto* t = rt->object().addComponent<Toggle>();
  t->checkmark = mark;
  std::vector<bool> seen;
  t->onValueChanged.addListener([&](bool on) { seen.push_back(on); });
  EXPECT_TRUE(t->isOn());
  tap(centreOf(rt));
  EXPECT_FALSE(t->isOn());
  EXPECT_EQ(mark->renderAlpha(), 0.0f);
  tap(centreOf(rt));
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(mark->renderAlpha(), 1.0f);
  t->setIsOnWithoutNotify(false);
  t->setIsOn(false);  // no change, no call
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  t->interactable = false;
  tap(centreOf(rt));
  EXPECT_FALSE(t->isOn());
}

TEST_F(WidgetTest, ToggleGroupKeepsOneOn) {
  auto* group = canvas->object().addComponent<ToggleGroup>();
  std::vector<Toggle*> ts;
  std::vector<int> changes(3, 0);
  for (int i = 0; i < 3; ++i) {
    RectTransform* rt = centred("t", {-300.0f + 300.0f * static_cast<float>(i), -500}, {100, 100});
    image(rt);
    auto* t = rt->object().addComponent<Toggle>();
    t->setIsOnWithoutNotify(i == 0);
    t->group = group;
    t->onValueChanged.addListener([&changes, i](bool) { ++changes[static_cast<size_t>(i)]; });
    ts.push_back(t);
  }
  tap(centreOf(ts[2]->object().getComponent<RectTransform>()));
  EXPECT_FALSE(ts[0]->isOn());
  EXPECT_FALSE(ts[1]->isOn());
  EXPECT_TRUE(ts[2]->isOn());
  EXPECT_EQ(changes, (std::vector<int>{1, 0, 1}));
  // The last one on cannot be switched off...
  tap(centreOf(ts[2]->object().getComponent<RectTransform>()));
  EXPECT_TRUE(ts[2]->isOn());
  // ...unless the group allows it.
  group->allowSwitchOff = true;
  tap(centreOf(ts[2]->object().getComponent<RectTransform>()));
  EXPECT_FALSE(group->anyTogglesOn());
}

// A list of buttons in a scroll view: a tap on a button clicks it; a press that moves
// past the threshold scrolls instead, clicks nothing, and stops at either end.
TEST_F(WidgetTest, ScrollViewScrollsWhenAPressOnAButtonMovesAndClicksOnATap) {
  RectTransform* view = centred("view", {0, -200}, {400, 400});
  image(view, Color(0.0f));
  view->object().addComponent<RectMask>();
  auto* scroll = view->object().addComponent<ScrollView>();
  RectTransform* content =
      box("content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000}, &view->object());
  scroll->content = content;
  int rowClicks = 0;
  RectTransform* row =
      box("row", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -20}, {300, 100}, &content->object());
  button(row, &rowClicks);
  EXPECT_FLOAT_EQ(scroll->maxScroll(), 600.0f);

  const Vec2 at = centreOf(row);
  down(at);
  up(at);
  EXPECT_EQ(rowClicks, 1);

  // Screen pixels to canvas units.
  const float perPixel = 400.0f / view->screenRect().height();
  down(at);
  move(at - Vec2(0, 5));  // within the threshold: still the button's press
  EXPECT_FLOAT_EQ(scroll->scrollY(), 0.0f);
  move(at - Vec2(0, 100));
  EXPECT_NEAR(scroll->scrollY(), 100.0f * perPixel, 0.5f);
  EXPECT_FALSE(row->object().getComponent<Button>()->isPressed());
  up(at - Vec2(0, 100));
  EXPECT_EQ(rowClicks, 1);

  down(centreOf(view));
  move(centreOf(view) - Vec2(0, 2000));
  up(centreOf(view) - Vec2(0, 2000));
  EXPECT_FLOAT_EQ(scroll->scrollY(), 600.0f);
  down(centreOf(view));
  move(centreOf(view) + Vec2(0, 3000));
  up(centreOf(view) + Vec2(0, 3000));
  EXPECT_FLOAT_EQ(scroll->scrollY(), 0.0f);
}

TEST_F(WidgetTest, SliderFollowsPressAndDragAndDrivesFillAndHandle) {
  RectTransform* rt = centred("slider", {0, -300}, {400, 40});
  image(rt);
  RectTransform* area =
      box("fill area", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &rt->object());
  RectTransform* fill = box("fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &area->object());
  image(fill);
  RectTransform* handle =
      box("handle", {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {40, 0}, &area->object());
  image(handle)->raycastTarget = false;
  auto* s = rt->object().addComponent<Slider>();
  s->minValue = 0;
  s->maxValue = 10;
  s->fillRect = fill;
  s->handleRect = handle;
  std::vector<float> seen;
  s->onValueChanged.addListener([&](float v) { seen.push_back(v); });

  const Rect sr = rt->screenRect();
  auto at = [&](float f) { return Vec2(sr.min.x + sr.width() * f, sr.center().y); };
  down(at(0.25f));
  EXPECT_NEAR(s->value(), 2.5f, 1e-3f);
  move(at(0.75f));
  EXPECT_NEAR(s->value(), 7.5f, 1e-3f);
  // Dragging past the end clamps, even off the widget.
  move(at(1.5f) + Vec2(0, 300));
  EXPECT_FLOAT_EQ(s->value(), 10.0f);
  up(at(1.5f));
  EXPECT_EQ(seen.size(), 3u);
  expectRectNear(fill->screenRect(), sr, 1e-2f);
  s->wholeNumbers = true;
  s->setValue(3.4f);
  EXPECT_FLOAT_EQ(s->value(), 3.0f);
  s->setValue(-5);
  EXPECT_FLOAT_EQ(s->value(), 0.0f);
  s->setNormalizedValue(0.5f);
  frame();
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.5f);
  EXPECT_NEAR(fill->screenRect().max.x, sr.center().x, 1e-2f);
  EXPECT_NEAR(handle->screenRect().center().x, sr.center().x, 1e-2f);
}

}  // namespace
}  // namespace eng::test
