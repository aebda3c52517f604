// The overlay without a window: its frames built headless in its own context, and
// its event filter fed hand-made SDL events.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include "engine/core/world.h"
#include "engine/devtools/dev_overlay.h"
#include "engine/platform/log.h"
#include "tests/engine/devtools/imgui_fixture.h"

namespace eng {
namespace {

SDL_Event mouseButton(Uint32 type, Vec2 p) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = 0;
  e.button.x = static_cast<Sint32>(p.x);
  e.button.y = static_cast<Sint32>(p.y);
  return e;
}

SDL_Event mouseMotion(Vec2 p) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = 0;
  e.motion.x = static_cast<Sint32>(p.x);
  e.motion.y = static_cast<Sint32>(p.y);
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, Vec2 normalized) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = normalized.x;
  e.tfinger.y = normalized.y;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

class OverlayTest : public ::testing::Test {
 protected:
  static constexpr Vec2 kDisplay{540.0f, 960.0f};

  OverlayTest() : gui(kDisplay, overlay.context()) { Log::get().setEcho(false); }

  /// One overlay frame, with the pointer state the filter gathered.
  void frame() {
    ImGui::SetCurrentContext(overlay.context());
    overlay.feedPointer();
    ImGui::NewFrame();
    overlay.buildUi();
    ImGui::Render();
  }
  /// What the game would get: false when the overlay kept the event.
  bool reachesGame(const SDL_Event& e) { return !overlay.handleEvent(e); }
  void clickThroughFilter(Vec2 p) {
    reachesGame(mouseButton(SDL_MOUSEBUTTONDOWN, p));
    frame();
    reachesGame(mouseButton(SDL_MOUSEBUTTONUP, p));
    frame();
  }

  DevOverlay overlay;
  test::HeadlessImGui gui;  // readies the overlay's context; frames go through frame()
};

TEST_F(OverlayTest, WithoutAWindowFramesDoNothing) {
  overlay.setOpen(true);
  overlay.beginFrame();
  overlay.endFrameAndDraw();
  ImGui::SetCurrentContext(overlay.context());
  EXPECT_EQ(ImGui::GetFrameCount(), 0);
  EXPECT_FALSE(overlay.attached());
}

TEST_F(OverlayTest, CornerButtonAndF1OpenAndClose) {
  int drawn = 0;
  overlay.addPanel("Counters", [&] { ++drawn; });
  frame();  // auto-sized windows measure themselves on their first frame
  frame();
  const DevRect button = overlay.toggleButtonRect();
  EXPECT_GT(button.min.x, kDisplay.x * 0.5f) << "the button sits in the bottom-right corner";
  EXPECT_GT(button.min.y, kDisplay.y * 0.8f);
  EXPECT_EQ(drawn, 0) << "a closed panel is not drawn";

  clickThroughFilter(button.center());
  EXPECT_TRUE(overlay.isOpen());
  frame();
  EXPECT_GT(drawn, 0);
  const DevRect panel = overlay.panelRect();
  EXPECT_GT(panel.max.y - panel.min.y, 100.0f);
  EXPECT_LE(panel.max.x, kDisplay.x);
  EXPECT_LT(panel.max.y, overlay.toggleButtonRect().min.y)
      << "the open panel leaves the button free";

  clickThroughFilter(overlay.toggleButtonRect().center());
  EXPECT_FALSE(overlay.isOpen());
  const int before = drawn;
  frame();
  EXPECT_EQ(drawn, before);

  EXPECT_FALSE(reachesGame(key(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1)));
  EXPECT_TRUE(overlay.isOpen());
  EXPECT_FALSE(reachesGame(key(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1, true)));
  EXPECT_TRUE(overlay.isOpen()) << "a key repeat does not toggle";
  EXPECT_FALSE(reachesGame(key(SDL_KEYUP, SDLK_F1, SDL_SCANCODE_F1)));
  EXPECT_FALSE(reachesGame(key(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1)));
  EXPECT_FALSE(overlay.isOpen());
}

TEST_F(OverlayTest, PressesOnTheOverlayStayThereTheRestReachTheGame) {
  overlay.addPanel("Empty", [] {});
  overlay.setOpen(true);
  frame();
  frame();
  const DevRect panel = overlay.panelRect();
  ASSERT_GT(panel.max.y, panel.min.y);
  const Vec2 onPanel = panel.center();
  const Vec2 onGame(kDisplay.x * 0.5f, kDisplay.y - 40.0f);
  ASSERT_FALSE(overlay.covers(onGame));

  // A drag that starts on the panel is the overlay's, even when it leaves the panel.
  EXPECT_FALSE(reachesGame(mouseButton(SDL_MOUSEBUTTONDOWN, onPanel)));
  EXPECT_FALSE(reachesGame(mouseMotion(onGame)));
  EXPECT_FALSE(reachesGame(mouseButton(SDL_MOUSEBUTTONUP, onGame)));
  frame();

  // A drag that starts on the game is the game's, even across the panel.
  EXPECT_TRUE(reachesGame(mouseButton(SDL_MOUSEBUTTONDOWN, onGame)));
  EXPECT_TRUE(reachesGame(mouseMotion(onPanel)));
  EXPECT_TRUE(reachesGame(mouseButton(SDL_MOUSEBUTTONUP, onPanel)));
  frame();

  // The same for a finger, in normalised coordinates.
  const Vec2 panelN = onPanel / kDisplay, gameN = onGame / kDisplay;
  EXPECT_FALSE(reachesGame(finger(SDL_FINGERDOWN, 7, panelN)));
  EXPECT_FALSE(reachesGame(finger(SDL_FINGERDOWN, 8, gameN)))
      << "a second finger follows the first";
  EXPECT_FALSE(reachesGame(finger(SDL_FINGERMOTION, 7, gameN)));
  EXPECT_FALSE(reachesGame(finger(SDL_FINGERUP, 7, gameN)));
  frame();
  EXPECT_TRUE(reachesGame(finger(SDL_FINGERDOWN, 9, gameN)));
  EXPECT_TRUE(reachesGame(finger(SDL_FINGERUP, 9, panelN)));

  // Keys reach the game while no text field has focus.
  EXPECT_TRUE(reachesGame(key(SDL_KEYDOWN, SDLK_n, SDL_SCANCODE_N)));
  EXPECT_TRUE(reachesGame(key(SDL_KEYUP, SDLK_n, SDL_SCANCODE_N)));

  // Closed, only the corner button is the overlay's.
  overlay.setOpen(false);
  frame();
  EXPECT_FALSE(overlay.covers(onPanel));
  EXPECT_TRUE(reachesGame(mouseButton(SDL_MOUSEBUTTONDOWN, onPanel)));
  EXPECT_TRUE(reachesGame(mouseButton(SDL_MOUSEBUTTONUP, onPanel)));
}

TEST_F(OverlayTest, InspectorPanelEditsTheWorld) {
  World world;
  Object* crate = world.createObject("Crate");
  Inspector& inspector = overlay.addInspector(world);
  EXPECT_EQ(overlay.panelNames(), std::vector<std::string>{"Inspector"});
  overlay.setOpen(true);
  frame();
  frame();
  const std::optional<DevRect> row = inspector.rect("tree/Crate");
  ASSERT_TRUE(row.has_value());
  clickThroughFilter(Vec2(row->min.x + 30.0f, row->center().y));
  EXPECT_EQ(inspector.selected(), crate);
  frame();
  const std::optional<DevRect> active = inspector.rect("object.active");
  ASSERT_TRUE(active.has_value());
  clickThroughFilter(active->center());
  EXPECT_FALSE(crate->activeSelf());

  // While the filter box has focus, keys are the overlay's; a release follows its press.
  EXPECT_TRUE(reachesGame(key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X)));
  clickThroughFilter(inspector.rect("filter").value_or(DevRect{}).center());
  frame();
  EXPECT_FALSE(reachesGame(key(SDL_KEYDOWN, SDLK_n, SDL_SCANCODE_N)));
  EXPECT_FALSE(reachesGame(key(SDL_KEYUP, SDLK_n, SDL_SCANCODE_N)));
  EXPECT_TRUE(reachesGame(key(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X))) << "pressed before the focus";
  clickThroughFilter(Vec2(kDisplay.x * 0.5f, kDisplay.y - 20.0f));  // off the overlay
  frame();
  EXPECT_TRUE(reachesGame(key(SDL_KEYDOWN, SDLK_n, SDL_SCANCODE_N)));
  EXPECT_TRUE(reachesGame(key(SDL_KEYUP, SDLK_n, SDL_SCANCODE_N)));

  EXPECT_TRUE(overlay.removePanel("Inspector"));
  EXPECT_FALSE(overlay.removePanel("Inspector"));
  EXPECT_TRUE(overlay.panelNames().empty());
}

}  // namespace
}  // namespace eng
