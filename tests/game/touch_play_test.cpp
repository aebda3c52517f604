// The game played through SDL's own events, as a touch screen and a mouse send them:
// the window's event pump (offscreen driver) feeds the game on the real content.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/input/sdl_window.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "tests/game/game_fixture.h"

// Mesa's GL driver keeps allocations until it is unloaded, after the leak checker runs.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

enum class Way {
  Mouse,
  Finger,
  /// The finger, with SDL's mouse copies of it and the window system's own (unmarked).
  FingerWithMouseCopies,
  /// The finger, and a second finger down and up elsewhere while it holds.
  FingerAndAnotherFinger,
};

class TouchPlay : public GameFixture {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::WindowOptions o;
    o.title = "touch play";
    o.width = kWidth;
    o.height = kHeight;
    o.hidden = true;
    o.vsync = false;
    std::string error;
    window = eng::SdlWindow::open(o, &error);
    if (!window) GTEST_SKIP() << "no offscreen window here: " << error;
    GameFixture::SetUp();
  }
  void TearDown() override {
    GameFixture::TearDown();
    window.reset();
  }
  void configure(game::WorldBackends& b) override {
    if (window) b.input = window->createInputSource();
  }

  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static SDL_Event mouse(Uint32 type, eng::Vec2 p, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = static_cast<int>(p.x);
      e.motion.y = static_cast<int>(p.y);
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(p.x);
      e.button.y = static_cast<int>(p.y);
    }
    return e;
  }
  static SDL_Event finger(Uint32 type, SDL_FingerID id, eng::Vec2 p) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = p.x / kWidth;
    e.tfinger.y = p.y / kHeight;
    return e;
  }

  /// A down, move or up (named by its finger event type) at `p`, the way `way` sends it.
  void send(Way way, Uint32 fingerType, eng::Vec2 p) {
    const Uint32 mouseType = fingerType == SDL_FINGERDOWN     ? SDL_MOUSEBUTTONDOWN
                             : fingerType == SDL_FINGERMOTION ? SDL_MOUSEMOTION
                                                              : SDL_MOUSEBUTTONUP;
    if (way == Way::Mouse) {
      push(mouse(mouseType, p));
      return;
    }
    // The window system's copy comes first on some desktops, SDL's just after the touch.
    if (way == Way::FingerWithMouseCopies) push(mouse(mouseType, p));
    push(finger(fingerType, 11, p));
    if (way == Way::FingerWithMouseCopies) push(mouse(mouseType, p, SDL_TOUCH_MOUSEID));
    if (way == Way::FingerAndAnotherFinger && fingerType == SDL_FINGERMOTION) {
      push(finger(SDL_FINGERDOWN, 12, {405.0f, 120.0f}));
      push(finger(SDL_FINGERUP, 12, {405.0f, 120.0f}));
    }
  }
  void tapBy(Way way, eng::Vec2 p) {
    send(way, SDL_FINGERDOWN, p);
    step();
    send(way, SDL_FINGERUP, p);
    step(2);
  }

  std::unique_ptr<eng::SdlWindow> window;
};

struct Played {
  bool started = false;
  eng::Vec3 flungVelocity{0.0f};
  int puppetState = -1;
  bool weaponPanelOpened = false;
  int selectedWeapon = -2;
  int coins = -1;
};

TEST_F(TouchPlay, TheFingerFlingsAndPicksWeaponsExactlyAsTheMouseDoes) {
  const int pistol = weaponId("Pistol");
  auto play = [&](Way way) {
    Played out;
    eng::Random::shared().seed(12345);
    makeWorld({static_cast<float>(kWidth), static_cast<float>(kHeight)});
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3");
    prefs->setInt("level", 5);
    prefs->setInt("_coins", 60);
    openGame(30);
    game::gameManager* m = gm();
    tapBy(way, screenCentre(*m->welcomeScreen->object().find("StartButton")));
    out.started = state().gameStarted;
    step(40);
    // A press-drag-release on the room, at points a finger's fractions of the window
    // name exactly, so both ways land on the same pixels. It flings the body to the left,
    // clear of the weapon button in the bottom right corner (a body lying behind the
    // button makes it step aside and the tap below would reach the body).
    send(way, SDL_FINGERDOWN, {270.0f, 480.0f});
    step();
    for (int i = 1; i <= 4; ++i) {
      send(way, SDL_FINGERMOTION,
           {270.0f + 33.75f * static_cast<float>(i), 480.0f + 60.0f * static_cast<float>(i)});
      step();
    }
    send(way, SDL_FINGERUP, {405.0f, 720.0f});
    step(2);
    out.flungVelocity = player()->spine->getComponent<eng::Rigidbody>()->velocity();
    out.puppetState = player()->puppetState();
    step(120);
    tapBy(way, screenCentre(m->weaponeCenterButton->object()));
    out.weaponPanelOpened = m->weaponePanel->activeSelf();
    tapBy(way, screenCentre(*m->weapon_list[static_cast<size_t>(pistol)]->find("coin")));
    out.selectedWeapon = m->weapons().selectedWeaponeId;
    out.coins = m->COINS();
    return out;
  };

  const Played byMouse = play(Way::Mouse);
  ASSERT_TRUE(byMouse.started);
  EXPECT_GT(glm::length(byMouse.flungVelocity), 1.0f) << "the mouse's drag flung nothing";
  EXPECT_TRUE(byMouse.weaponPanelOpened);
  EXPECT_EQ(byMouse.selectedWeapon, pistol);
  EXPECT_EQ(byMouse.coins, 0);

  const struct {
    Way way;
    const char* name;
  } cases[] = {{Way::Finger, "the finger"},
               {Way::FingerWithMouseCopies, "the finger with mouse copies"},
               {Way::FingerAndAnotherFinger, "the finger and another finger"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Played p = play(c.way);
    EXPECT_TRUE(p.started);
    EXPECT_EQ(p.flungVelocity, byMouse.flungVelocity);
    EXPECT_EQ(p.puppetState, byMouse.puppetState);
    EXPECT_TRUE(p.weaponPanelOpened);
    EXPECT_EQ(p.selectedWeapon, byMouse.selectedWeapon);
    EXPECT_EQ(p.coins, byMouse.coins) << "a copy of the tap bought the weapon twice";
  }
}

}  // namespace
