// The welcome screen, starting the run, the wipes, banners and the camera rig.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"
#include "engine/ui/text.h"
#include "game/flow/camFollow.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

class FlowRun : public GameFixture {
 protected:
  void openBossLevel() {
    prefs->setInt("level", 11);
    prefs->setInt("_isMasterLevelBOSS", 1);
    prefs->setInt("lastBonusPlayed", 6);
    openGame();
  }
};

TEST_F(FlowRun, TappingTheStartControlStartsTheRun) {
  openGame(30);
  gameManager* m = gm();
  ASSERT_FALSE(state().gameStarted);
  eng::Object* start = m->welcomeScreen->object().find("StartButton");
  ASSERT_NE(start, nullptr);
  tap(screenCentre(*start));
  EXPECT_TRUE(state().gameStarted);
  EXPECT_TRUE(eng::Log::get().contains("game StartClick"));
  EXPECT_FALSE(m->tutorialPanel->activeSelf());
  EXPECT_TRUE(m->gamePlayScreen->object().activeSelf());
  step(40);
  EXPECT_FALSE(m->welcomeScreen->object().activeSelf());
  EXPECT_FLOAT_EQ(m->gamePlayScreen->alpha, 1.0f);
  auto* coins = m->currencyText->object().parent()->parent()->getComponent<eng::RectTransform>();
  EXPECT_FLOAT_EQ(coins->anchoredPosition().y, -138.0f);
  auto* timer = m->timerLabel->object().parent()->parent()->getComponent<eng::RectTransform>();
  EXPECT_FLOAT_EQ(timer->anchoredPosition().y, -247.0f);
  EXPECT_FALSE(m->infoPanel->getComponent<eng::EventTrigger>()->enabled());
}

// The start tap is the only input: its release must not reach the fling, since the
// fling never saw a press during the run.
TEST_F(FlowRun, StartTapLeavesTheCharacterStandingWhereItStood) {
  for (int level : {1, 4}) {
    SCOPED_TRACE(level);
    makeWorld();
    prefs->setInt("level", level);
    openGame(30);
    gameManager* m = gm();
    game::Player* p = m->getPlayer();
    const eng::Vec3 stood = p->spine->transform().position();
    tap(screenCentre(*m->welcomeScreen->object().find("StartButton")));
    ASSERT_TRUE(state().gameStarted);
    EXPECT_EQ(p->dirForce, eng::Vec3(0.0f));
    step(180);
    EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kAlive);
    const eng::Vec3 now = p->spine->transform().position();
    EXPECT_LT(glm::distance(now, stood), 0.15f);
    // The next real drag still flings.
    const eng::Vec2 at(m->cam->worldToScreenPoint(now));
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(at);
    script->at(f + 2).move(at + eng::Vec2(300.0f, -300.0f));
    script->at(f + 3).up(at + eng::Vec2(300.0f, -300.0f));
    step(4);
    EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kDead);
  }
}

// A special level's banner shows beside TAP TO START: the first start tap starts the run
// and puts the banner away, whether it is showing or still to come.
TEST_F(FlowRun, AStartTapDuringTheSpecialLevelBannerStartsTheRun) {
  struct Case {
    const char* what;
    bool boss;
    int wait;  // frames after the load
  };
  for (const Case& c :
       {Case{"boss banner showing", true, 20}, Case{"bonus banner showing", false, 20},
        Case{"boss banner still to come", true, 3}}) {
    SCOPED_TRACE(c.what);
    makeWorld();
    if (c.boss) {
      openBossLevel();
    } else {
      prefs->setInt("level", 6);  // fresh data: the bonus level
      openGame();
    }
    gameManager* m = gm();
    eng::Object* banner = (c.boss ? m->bossLevelText : m->bonusLevelText).get();
    step(c.wait);
    EXPECT_EQ(banner->activeSelf(), c.wait > 12);
    tap(screenCentre(*m->welcomeScreen->object().find("StartButton")));
    EXPECT_TRUE(state().gameStarted);
    step(30);
    EXPECT_FALSE(banner->activeSelf());
  }
}

TEST_F(FlowRun, StartGameAfterABrokenBoneDoesNothing) {
  openGame();
  gameManager* m = gm();
  m->setBoneCount(10);
  EXPECT_EQ(m->boneCountText->text, "10");
  m->startGame();
  EXPECT_FALSE(state().gameStarted);
  EXPECT_FALSE(m->gamePlayScreen->object().activeSelf());
  EXPECT_EQ(prefs->getInt("_charChoosenCount", -1), -1);  // nothing of the run start ran
}

TEST_F(FlowRun, BannerWaitsWhileTheRatingPanelIsOpen) {
  prefs->setInt("level", 6);  // fresh data: the bonus level
  openGame();
  gameManager* m = gm();
  ASSERT_TRUE(state().isBonusLevel);
  m->ratingPanel->setActive(true);
  step(60);
  EXPECT_FALSE(m->bonusLevelText->activeSelf());
  m->ratingPanel->setActive(false);
  step(10);
  EXPECT_TRUE(m->bonusLevelText->activeSelf());
  EXPECT_EQ(m->levelLabel->text, "BONUS LEVEL ");
}

TEST_F(FlowRun, SameCharacterCounterCyclesTwoThreeOne) {
  const int expected[] = {2, 3, 1, 2};
  for (int run : expected) {
    if (gm() == nullptr)
      openGame();
    else {
      gm()->restartGame();
      stepUntilReloaded();
    }
    gm()->startGame();
    EXPECT_EQ(gm()->_charChoosenCount(), run);
  }
  // A different character starts the count again.
  gm()->setcharacterId(4);
  gm()->restartGame();
  stepUntilReloaded();
  gm()->startGame();
  EXPECT_EQ(gm()->_lastCharId(), 4);
  EXPECT_EQ(gm()->_charChoosenCount(), 2);
}

TEST_F(FlowRun, OpeningWipeRevealsAndClosingWipeReloads) {
  openGame();
  gameManager* m = gm();
  eng::Object* wipe = m->fadeImage.get();
  ASSERT_TRUE(wipe->activeSelf());
  EXPECT_TRUE(wipe->find("blackImage")->activeSelf());
  step(20);  // past the 0.1 s delay: the hole opens
  EXPECT_FALSE(wipe->find("blackImage")->activeSelf());
  step(60);
  EXPECT_FALSE(wipe->activeSelf());

  state().isBonusLevel = true;  // any kind flag is cleared by the closing wipe
  m->NextRestartGame();
  EXPECT_FALSE(state().isBonusLevel);
  EXPECT_TRUE(wipe->activeSelf());
  eng::Ref<gameManager> old(m);
  step(40);
  EXPECT_FALSE(wipe->find("blackImage")->activeSelf());
  step(19);  // nearly closed: the black cover is back, the scene not yet reloaded
  ASSERT_TRUE(old);
  EXPECT_TRUE(wipe->find("blackImage")->activeSelf());
  step(3);
  EXPECT_FALSE(old);
}

// Whether every corner of the screen lands in the clear middle of the iris picture drawn
// over `box` (the hole is round, so then none of it shows).
bool cornersClear(const eng::Texture& iris, eng::Vec2 screen, eng::Rect box) {
  for (const eng::Vec2 s :
       {eng::Vec2(0.0f), eng::Vec2(screen.x, 0.0f), eng::Vec2(0.0f, screen.y), screen}) {
    const eng::Vec2 uv = (s - box.min) / box.size();
    // The texels linear filtering reads there.
    const int x0 = static_cast<int>(std::floor(uv.x * static_cast<float>(iris.width) - 0.5f));
    const int y0 = static_cast<int>(std::floor(uv.y * static_cast<float>(iris.height) - 0.5f));
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const int x = std::clamp(x0 + dx, 0, iris.width - 1);
        const int y = std::clamp(y0 + dy, 0, iris.height - 1);
        const size_t at =
            static_cast<size_t>(y) * static_cast<size_t>(iris.width) + static_cast<size_t>(x);
        if (iris.rgba[at * 4 + 3] != 0) return false;
      }
  }
  return true;
}

// Frames the wipe's picture is drawn in, how many of those show nothing of it, and how many
// leave it out while some of it would show.
struct WipeFrames {
  int drawn = 0;
  int invisible = 0;
  int missing = 0;
};
WipeFrames watchWipe(GameFixture& f, eng::Object& wipe, const eng::Texture& iris, int frames) {
  WipeFrames out;
  const eng::Vec2 screen = f.ui->screenSize();
  for (int i = 0; i < frames; ++i) {
    f.step();
    bool drawn = false;
    for (const eng::Quad2D& q : f.ui->lastDrawList().quads) {
      if (q.texture.get() != &iris) continue;
      drawn = true;
      ++out.drawn;
      if (cornersClear(iris, screen, eng::Rect{q.p[0], q.p[2]})) ++out.invisible;
    }
    if (!drawn && wipe.activeInHierarchy() &&
        !cornersClear(iris, screen, wipe.getComponent<eng::RectTransform>()->screenRect()))
      ++out.missing;
  }
  return out;
}

// The wipe's quad grows to some seventy thousand pixels across; once its hole is wider
// than the screen it must not be blended over every pixel for nothing.
TEST_F(FlowRun, WipesAreDrawnOnlyWhileTheyCoverPartOfTheScreen) {
  for (const eng::Vec2 size : {eng::Vec2(540.0f, 960.0f), eng::Vec2(1080.0f, 2400.0f)}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    makeWorld(size);
    openGame();
    gameManager* m = gm();
    const auto* image = m->fadeImage->getComponent<eng::Image>();
    ASSERT_TRUE(image && image->sprite && image->sprite->texture);
    const std::shared_ptr<eng::Texture> iris = image->sprite->texture;
    ASSERT_FALSE(iris->rgba.empty());

    const WipeFrames opening = watchWipe(*this, *m->fadeImage, *iris, 80);
    EXPECT_GT(opening.drawn, 10);  // the iris still opens on the screen
    // Hidden a few frames after the hole clears the corners (its edge is judged a texel and a
    // half short), never before, and not drawn on for half of the opening.
    EXPECT_LE(opening.invisible, 6);
    EXPECT_EQ(opening.missing, 0);
    EXPECT_FALSE(m->fadeImage->activeSelf());

    eng::Ref<gameManager> old(m);
    m->NextRestartGame();
    const WipeFrames closing = watchWipe(*this, *m->fadeImage, *iris, 58);
    ASSERT_TRUE(old);
    EXPECT_GT(closing.drawn, 10);  // and closes on it before the reload
    EXPECT_LE(closing.invisible, 6);
    EXPECT_EQ(closing.missing, 0);
  }
}

TEST_F(FlowRun, StandingCharacterDoesNotPullTheCameraAFlungOneDoes) {
  openGame(5);
  gameManager* m = gm();
  game::camFollow* rig = m->camFollow.get();
  game::Player* p = m->getPlayer();
  ASSERT_EQ(p->puppetState(), eng::PuppetMaster::kAlive);
  const eng::Vec3 start = rig->transform().position();
  ASSERT_LT(glm::distance(start, p->spine->transform().position()), 10.0f);
  step(60);
  EXPECT_EQ(rig->transform().position(), start);

  // Limp and far to the side and high up: the rig follows in y, stays near x = 0.
  p->setPuppetState(eng::PuppetMaster::kDead);
  rig->target = nullptr;
  eng::Object* marker = world->createObject("marker");
  marker->transform().setPosition({4.0f, rig->yClamp.y + 5.0f, 0.0f});
  rig->target = marker;
  step(120);
  const eng::Vec3 now = rig->transform().position();
  EXPECT_GT(now.y, start.y);
  EXPECT_LE(now.y, rig->yClamp.y + 1e-4f);
  EXPECT_LE(std::abs(now.x), 0.15f + 1e-4f);
  EXPECT_FLOAT_EQ(now.z, rig->defaultPos.z);
}

TEST_F(FlowRun, ShakesOnlyDuringARunOneAtATimeAndEndAtHome) {
  openGame();
  gameManager* m = gm();
  m->ShakeCamera(0.5f);
  EXPECT_FALSE(tweens->isTweening("shaking"));
  m->startGame();
  m->ShakeCamera(0.5f);
  EXPECT_TRUE(tweens->isTweening("shaking"));
  const int active = tweens->activeTweens();
  m->ShakeCamera(2.0f);
  EXPECT_EQ(tweens->activeTweens(), active);
  step(10);
  EXPECT_NE(m->cam->transform().localPosition(), m->defaultCamPos);
  step(40);
  EXPECT_FALSE(tweens->isTweening("shaking"));
  EXPECT_EQ(m->cam->transform().localPosition(), m->defaultCamPos);
}

TEST_F(FlowRun, ZoomRunsOnUnscaledTimeAndComesBack) {
  openGame();
  gameManager* m = gm();
  const float normal = m->camFollow->defaultView;
  world->time().timeScale = 0.1f;  // a break shot's slow motion
  m->camFollow->ZoomInCamera();
  step(12);
  EXPECT_FLOAT_EQ(m->cam->fieldOfView, normal - 15.0f);
  step(60);
  EXPECT_FLOAT_EQ(m->cam->fieldOfView, normal - 15.0f);  // holds for 2 s
  step(150);
  EXPECT_FLOAT_EQ(m->cam->fieldOfView, normal);
}

TEST_F(FlowRun, LayersChangeBelowTheGivenObjectOnly) {
  openGame();
  eng::Object* root = world->createObject("root");
  eng::Object* child = world->createObject("child", root);
  eng::Object* grandChild = world->createObject("grandChild", child);
  root->setLayer(8);
  gm()->ChangeLayersRecursively(*root, "Weapon");
  const int weapon = world->layerFromName("Weapon");
  ASSERT_GE(weapon, 0);
  EXPECT_EQ(root->layer(), 8);
  EXPECT_EQ(child->layer(), weapon);
  EXPECT_EQ(grandChild->layer(), weapon);
}

TEST_F(FlowRun, InterfaceSwitchesAndPanelFlag) {
  openGame();
  gameManager* m = gm();
  m->DisableUI(false);
  for (auto& g : m->ui_Panels) EXPECT_FLOAT_EQ(g->alpha, 0.0f);
  m->DisableUI(true);
  for (auto& g : m->ui_Panels) EXPECT_FLOAT_EQ(g->alpha, 1.0f);
  m->setisUIClosed(false);
  m->onUI = true;
  m->invoke("uiOpenFlag", 0.05f);
  step(2);
  EXPECT_FALSE(m->isUIClosed());
  step(3);
  EXPECT_TRUE(m->isUIClosed());
  EXPECT_FALSE(m->onUI);
}

}  // namespace
