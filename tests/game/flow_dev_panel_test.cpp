// The developer overlay on the real game scene, without a window: the game's tab, the
// marker object and the blocked fling while the panel window is open.
#include <algorithm>

#include "engine/devtools/dev_overlay.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "game/devtools/world_devtools.h"
#include "tests/game/game_fixture.h"

namespace {

class FlowDevPanel : public GameFixture {
 protected:
  // The windowed world's developer tools in developer mode, with no window to attach to.
  void configure(game::WorldBackends& backends) override {
    backends.devtools = game::windowDevtools(nullptr, nullptr);
    backends.developerMode = true;
  }
  void SetUp() override {
    GameFixture::SetUp();
    overlay = world->get<eng::DevOverlay>();
    ASSERT_NE(overlay, nullptr);
    prefs->setInt("level", 4);
    openGame(5);
    gm()->startGame();
  }
  bool hasGameTab() const {
    const auto names = overlay->panelNames();
    return std::find(names.begin(), names.end(), "Game") != names.end();
  }
  // A long press-drag-release starting at the character.
  void fling() {
    eng::Camera* cam = gm()->cam.get();
    const eng::Vec2 at(cam->worldToScreenPoint(gm()->getPlayer()->spine->transform().position()));
    input->push({eng::InputEvent::Type::PointerDown, at, {}});
    step();
    input->push({eng::InputEvent::Type::PointerMove, at + eng::Vec2(300.0f, -300.0f), {}});
    step();
    input->push({eng::InputEvent::Type::PointerUp, at + eng::Vec2(300.0f, -300.0f), {}});
    step();
  }
  eng::DevOverlay* overlay = nullptr;
};

TEST_F(FlowDevPanel, OpenPanelShowsTheMarkerAndBlocksTheFlingUntilShortlyAfterClosing) {
  game::gameManager* m = gm();
  ASSERT_TRUE(hasGameTab());
  ASSERT_TRUE(m->devPanel);
  EXPECT_FALSE(m->devPanel->activeSelf());

  overlay->setOpen(true);
  step();
  EXPECT_TRUE(m->devPanel->activeSelf());
  EXPECT_FALSE(m->isUIClosed());
  fling();
  EXPECT_EQ(m->getPlayer()->puppetState(), eng::PuppetMaster::kAlive);

  overlay->setOpen(false);
  step();
  EXPECT_FALSE(m->devPanel->activeSelf());
  EXPECT_FALSE(m->isUIClosed());  // the closing tap must not fling
  step(4);
  EXPECT_TRUE(m->isUIClosed());
  fling();
  EXPECT_EQ(m->getPlayer()->puppetState(), eng::PuppetMaster::kDead);
}

// Out of developer mode a windowed world gets no overlay: no DEV button, no F1, no tab.
class FlowNoDevMode : public GameFixture {
 protected:
  void configure(game::WorldBackends& backends) override {
    backends.devtools = game::windowDevtools(nullptr, nullptr);
  }
};

TEST_F(FlowNoDevMode, TheOverlayIsNotInstalled) {
  EXPECT_EQ(world->get<eng::DevOverlay>(), nullptr);
  openGame(5);
  EXPECT_FALSE(gm()->devTabAdded);
}

TEST_F(FlowDevPanel, EachLevelInstallsItsOwnTab) {
  ASSERT_TRUE(hasGameTab());
  gm()->ChangeToNextLevel();
  stepUntilReloaded();
  EXPECT_TRUE(hasGameTab());
  EXPECT_TRUE(gm()->devTabAdded);
  EXPECT_EQ(overlay->panelNames().size(), 1u);
}

}  // namespace
