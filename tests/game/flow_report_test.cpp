// The exit report's game part on the real game, played through the scripted finger: the
// panels open at the end (the weapon panel, the settings panel and the pause among
// them) and the selected weapon with where it stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "tests/game/game_fixture.h"

namespace {

const int kPistol = weaponId("Pistol");
const int kBat = weaponId("Bat");
const int kKnives = weaponId("Knives");

class FlowReport : public GameFixture {
 protected:
  nlohmann::json report() { return game::report(*world); }
  std::vector<std::string> panels() { return report()["panels"].get<std::vector<std::string>>(); }
  void tapObject(const std::string& path) {
    eng::Object* o = world->find(path);
    ASSERT_NE(o, nullptr) << path;
    tap(screenCentre(*o));
  }
  void play(int level) {
    prefs->setInt("level", level);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,8,9,10,11,12");
    openGame(30);
    tapObject("Canvas/WelcomeScreen/StartButton");
    ASSERT_TRUE(state().gameStarted);
    step(40);
  }
  eng::Vec2 screenOf(eng::Vec3 p) {
    return eng::Vec2(eng::Camera::main(*world)->worldToScreenPoint(p));
  }
};

TEST_F(FlowReport, ListsEveryOpenPanelTheWeaponSettingsAndPausePanelsToo) {
  struct Case {
    const char* name;
    bool playing;
    const char* control;  // tapped to open the panel
    const char* listed;
  };
  const Case cases[] = {
      {"settings", false, "Canvas/WelcomeScreen/settingsButton", "SettingsPanel"},
      {"information", false, "Canvas/WelcomeScreen/infoPanel", "InfoPanel"},
      {"pause", true, "Canvas/GamePlayScreen/pauseButton", "SettingsPanel (paused)"},
      {"weapons", true, nullptr, "weaponePanel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeWorld();
    if (c.playing) {
      play(5);
    } else {
      openGame(30);
    }
    EXPECT_TRUE(panels().empty()) << report()["panels"].dump();
    if (c.control)
      tapObject(c.control);
    else
      tap(screenCentre(gm()->weaponeCenterButton->object()));
    EXPECT_EQ(panels(), std::vector<std::string>{c.listed});
  }
}

TEST_F(FlowReport, TellsTheSelectedWeaponAndWhereItStands) {
  struct Case {
    int id;
    const char* name;
    std::vector<const char*> states;  // after the selection, the press, the release
  };
  const Case cases[] = {
      {kPistol, "Pistol", {"waiting", "held", "used"}},
      {kBat, "Bat", {"waiting", "held", "used"}},
      {kKnives, "Knives", {"waiting", "waiting", "waiting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeWorld();
    play(5);
    nlohmann::json w = report()["weapon"];
    EXPECT_EQ(w["id"], -1);
    EXPECT_EQ(w["state"], "none");
    gm()->setCOINS(1000);
    // Bought the way a player does: the weapon button, then the entry's price (clicked
    // in place: the list scrolls, and not every entry is on screen).
    tap(screenCentre(gm()->weaponeCenterButton->object()));
    eng::Object* entry = gm()->weapon_list[static_cast<size_t>(c.id)].get();
    ASSERT_NE(entry, nullptr);
    entry->find("coin")->getComponent<eng::Button>()->press();
    step(10);
    ASSERT_TRUE(panels().empty()) << report()["panels"].dump();
    w = report()["weapon"];
    EXPECT_EQ(w["id"], c.id);
    EXPECT_EQ(w["name"], c.name);
    EXPECT_EQ(w["state"], c.states[0]);
    const eng::Vec2 at = screenOf({-1.0f, 2.0f, 0.0f});
    script->at(world->time().frameCount + 1).down(at);
    step(5);
    EXPECT_EQ(report()["weapon"]["state"], c.states[1]);
    script->at(world->time().frameCount + 1).up(at);
    step(3);
    EXPECT_EQ(report()["weapon"]["state"], c.states[2]);
  }
}

}  // namespace
