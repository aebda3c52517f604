// The game in windows of every shape it meets: a 9:16 phone, a 9:21 phone, a 3:4 tablet
// and a landscape desktop window. The room's play area stays whole and centred, and
// the interface's key pieces stay inside the window, clear of each other and of the
// banner strip, on the welcome screen and in the run.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/sdk/local_ads.h"
#include "engine/ui/canvas.h"
#include "game/flow/room_sides.h"
#include "game_fixture.h"

namespace {

struct Shape {
  const char* name;
  eng::Vec2 size;
};
constexpr Shape kShapes[] = {{"9:16 phone", {540.0f, 960.0f}},
                             {"9:21 phone", {1080.0f, 2400.0f}},
                             {"3:4 tablet", {1536.0f, 2048.0f}},
                             {"landscape", {1280.0f, 720.0f}}};

struct Box {
  std::string name;
  eng::Rect rect;
};

std::string describe(const eng::Rect& r) {
  return "(" + std::to_string(static_cast<int>(r.min.x)) + ", " +
         std::to_string(static_cast<int>(r.min.y)) + ")-(" +
         std::to_string(static_cast<int>(r.max.x)) + ", " +
         std::to_string(static_cast<int>(r.max.y)) + ")";
}

class WindowShapes : public GameFixture {
 protected:
  void configure(game::WorldBackends& b) override {
    auto net = std::make_unique<eng::LocalAdNetwork>();
    ads = net.get();
    b.sdk.ads = std::move(net);
  }

  /// The interface object at `path` under the canvas, as a named box in window pixels.
  Box box(const std::string& path) {
    eng::Object* o = world->find("Canvas/" + path);
    EXPECT_NE(o, nullptr) << path;
    if (o == nullptr) return {path, {}};
    EXPECT_TRUE(o->activeInHierarchy()) << path << " is not shown";
    return {path, o->getComponent<eng::RectTransform>()->screenRect()};
  }

  /// Every box inside the window and above the banner strip, no two overlapping.
  void expectLaidOut(const std::vector<Box>& boxes, eng::Vec2 screen) {
    const float bannerTop = screen.y - ui->reservedBottom();
    for (const Box& b : boxes) {
      const eng::Rect& r = b.rect;
      EXPECT_GT(r.max.x - r.min.x, 1.0f) << b.name << " has no width";
      EXPECT_TRUE(r.min.x >= 0.0f && r.min.y >= 0.0f && r.max.x <= screen.x && r.max.y <= bannerTop)
          << b.name << " at " << describe(r) << " leaves the window above the banner (" << screen.x
          << " x " << bannerTop << ")";
    }
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const eng::Rect& a = boxes[i].rect;
        const eng::Rect& c = boxes[j].rect;
        const bool apart =
            a.max.x <= c.min.x || c.max.x <= a.min.x || a.max.y <= c.min.y || c.max.y <= a.min.y;
        EXPECT_TRUE(apart) << boxes[i].name << " " << describe(a) << " overlaps " << boxes[j].name
                           << " " << describe(c);
      }
  }

  eng::LocalAdNetwork* ads = nullptr;
};

TEST_F(WindowShapes, ThePlayAreaIsWholeAndTheInterfaceClearOnEveryShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    makeWorld(shape.size);
    prefs->setInt("level", 5);  // a timed level: the timer joins the run's interface
    openGame();
    for (int i = 0; i < 240 && !ads->bannerShowing(); ++i) step();
    ASSERT_TRUE(ads->bannerShowing());
    EXPECT_GT(ui->reservedBottom(), 0.0f);
    step(30);

    // The room's inner walls at the play plane, at the character's height: the whole
    // width of the room on screen, centred.
    eng::Camera* cam = gm()->cam.get();
    ASSERT_NE(cam, nullptr);
    const float y = player()->spine->transform().position().y;
    const eng::Vec3 left = cam->worldToScreenPoint({-4.5f, y, 0.0f});
    const eng::Vec3 right = cam->worldToScreenPoint({4.5f, y, 0.0f});
    EXPECT_GE(left.x, 0.0f) << "the left wall is cut off";
    EXPECT_LE(right.x, shape.size.x) << "the right wall is cut off";
    EXPECT_NEAR(left.x + right.x, shape.size.x, shape.size.x * 0.02f) << "not centred";
    // A window wider than the room sees its neighbours, not the sky.
    eng::Object* sides = gm()->spawnedLevel->find(std::string("room/") + game::kRoomSidesName);
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->children().size(), 2u * 2u * 5u);

    const std::vector<Box> welcome = {
        box("WelcomeScreen/LevelLabel"),  box("WelcomeScreen/levelProgression"),
        box("WelcomeScreen/StartButton"), box("WelcomeScreen/skinSelectionButton"),
        box("WelcomeScreen/infoPanel"),   box("WelcomeScreen/settingsButton"),
        box("HUD/CoinCounter"),
    };
    {
      SCOPED_TRACE("the welcome screen");
      expectLaidOut(welcome, shape.size);
    }

    tap(screenCentre(*gm()->welcomeScreen->object().find("StartButton")));
    ASSERT_TRUE(state().gameStarted);
    step(60);
    const std::vector<Box> run = {
        box("GamePlayScreen/BoneCounter"),
        box("GamePlayScreen/pauseButton"),
        box("HUD/CoinCounter"),
        box("HUD/TimerPanel"),
        box("HUD/WeaponButtonGroup"),
    };
    {
      SCOPED_TRACE("the run");
      expectLaidOut(run, shape.size);
    }
  }
}

}  // namespace
