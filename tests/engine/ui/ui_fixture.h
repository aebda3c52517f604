// A world with input, tweens and the interface system, and one overlay canvas.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tween.h"
#include "engine/ui/widgets.h"

namespace eng::test {

// Builds a small interface world and drives it with pointer input. The constructor does the setup,
// so derived fixtures can create widgets in their own constructors and override SetUp freely. The
// box helpers take canvas units, while pointer positions are screen pixels; down, move and up each
// queue one event and then step a frame to deliver it.
class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    Log::get().setEcho(false);
    input = world.emplace<Input>();
    tweens = world.emplace<TweenSystem>();
    ui = world.emplace<UiSystem>();
    // Half the 1080x1920 reference, so the canvas scale is 0.5 and a box of 100 units covers 50
    // pixels.
    ui->setScreenSize({540.0f, 960.0f});
    canvas = createCanvas(world);
  }

  RectTransform* canvasRect() const { return canvas->object().getComponent<RectTransform>(); }

  /// A rectangle under `parent` (the canvas when null).
  RectTransform* box(const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                     Vec2 sizeDelta, Object* parent = nullptr) {
    RectTransform* rt = createUiObject(world, name, parent ? parent : &canvas->object());
    rt->set(anchorMin, anchorMax, pivot, pos, sizeDelta);
    return rt;
  }
  /// A centred box at `pos` (canvas units from the parent's centre) of `size`.
  RectTransform* centred(const char* name, Vec2 pos, Vec2 size, Object* parent = nullptr) {
    return box(name, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), pos, size, parent);
  }
  Image* image(RectTransform* rt, Color c = Color(1.0f)) {
    auto* img = rt->object().addComponent<Image>();
    img->color = c;
    return img;
  }
  // Adds the image too, giving the button something to tint and to hit. The listener keeps the raw
  // pointer, so the counter must outlive its clicks.
  Button* button(RectTransform* rt, int* clicks) {
    image(rt);
    auto* b = rt->object().addComponent<Button>();
    b->onClick.addListener([clicks] { ++*clicks; });
    return b;
  }

  /// The centre of a rectangle on the screen.
  static Vec2 centreOf(const RectTransform* rt) { return rt->screenRect().center(); }

  void frame() { world.step(1.0f / 60.0f); }
  // Only queues the event; several pushed before one frame() arrive in that same frame.
  void push(InputEvent::Type t, Vec2 p) {
    InputEvent e;
    e.type = t;
    e.position = p;
    input->push(e);
  }
  void down(Vec2 p) { push(InputEvent::Type::PointerDown, p), frame(); }
  void move(Vec2 p) { push(InputEvent::Type::PointerMove, p), frame(); }
  void up(Vec2 p) { push(InputEvent::Type::PointerUp, p), frame(); }
  // Takes two frames, so the press is handled before the release.
  void tap(Vec2 p) { down(p), up(p); }

  World world;
  Input* input = nullptr;
  TweenSystem* tweens = nullptr;
  UiSystem* ui = nullptr;
  Canvas* canvas = nullptr;
};

inline void expectRectNear(const Rect& r, const Rect& expected, float eps = 1e-3f) {
  EXPECT_NEAR(r.min.x, expected.min.x, eps);
  EXPECT_NEAR(r.min.y, expected.min.y, eps);
  EXPECT_NEAR(r.max.x, expected.max.x, eps);
  EXPECT_NEAR(r.max.y, expected.max.y, eps);
}

}  // namespace eng::test
