// The interface's layout on the real game scene, with the local ad network at its
// shipped timings: the banner loads, is replaced by the second request and shows again
// in the first seconds, and nothing of the game's own may move under a finger meanwhile.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/sdk/local_ads.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "game/flow/InfoPanel.h"
#include "game/rewards/FadeOverBody.h"
#include "game/services/interface_gate.h"
#include "game/settings/SettingsPanel.h"
#include "game_fixture.h"

namespace {

class InterfaceLayout : public GameFixture {
 protected:
  void configure(game::WorldBackends& b) override {
    auto net = std::make_unique<eng::LocalAdNetwork>();
    ads = net.get();
    b.sdk.ads = std::move(net);
  }

  /// Every button of the scene's interface (shown or not) and every panel nested into
  /// its canvas, with where it is now.
  struct Placed {
    std::string path;
    eng::Ref<eng::RectTransform> rect;
    eng::Vec2 centre{0.0f};  // window pixels
    eng::Vec2 size{0.0f};    // the layout's, before any scale
    bool button = false;
  };
  std::vector<Placed> interfaceNow() const {
    std::vector<Placed> out;
    auto add = [&](eng::Object& o, bool button) {
      auto* rt = o.getComponent<eng::RectTransform>();
      if (rt == nullptr) return;
      const eng::Rect r = rt->screenRect();
      out.push_back(
          {o.path(), eng::Ref<eng::RectTransform>(rt), (r.min + r.max) * 0.5f, rt->size(), button});
    };
    eng::Object* canvas = world->find("Canvas");
    // The opening wipe is left out: it grows far past the window (where float loses its
    // centre) and is gone in a second; nothing is tapped on it.
    if (canvas != nullptr)
      for (eng::Object* panel : canvas->children())
        if (panel != gm()->fadeImage.get()) add(*panel, false);
    // The ad network's own card and strip are not the game's.
    for (eng::Button* b : world->findObjectsOfType<eng::Button>(true))
      if (b->object().root() == canvas) add(b->object(), true);
    return out;
  }

  /// Window pixels the furthest element has moved from `from` (its centre, or an edge
  /// of its layout size; a pulse or a wipe scales about the centre, which is animation,
  /// not layout).
  static float largestMove(const std::vector<Placed>& from, std::string* which = nullptr,
                           bool buttonsOnly = false) {
    float worst = 0.0f;
    for (const Placed& p : from) {
      if (!p.rect || (buttonsOnly && !p.button)) continue;
      const eng::Rect r = p.rect->screenRect();
      const eng::Canvas* canvas = p.rect->canvas();
      const float unit = canvas != nullptr ? canvas->scaleFactor() : 1.0f;
      const eng::Vec2 grown = glm::abs(p.rect->size() - p.size) * unit * 0.5f;
      const float d = glm::length((r.min + r.max) * 0.5f - p.centre) + std::max(grown.x, grown.y);
      if (d > worst) {
        worst = d;
        if (which) *which = p.path;
      }
    }
    return worst;
  }

  eng::LocalAdNetwork* ads = nullptr;
};

TEST_F(InterfaceLayout, NothingMovesWhenTheBannerLoadsIsReplacedAndShowsAgain) {
  makeWorld({540.0f, 960.0f});
  // The rating prompt is up from the start: its LATER is the button a tap missed.
  prefs->setInt("sessionCount", 4);
  openGame();
  ASSERT_TRUE(gm()->ratingPanel->activeSelf());
  const std::vector<Placed> first = interfaceNow();
  ASSERT_GT(first.size(), 20u) << "the scene's buttons and panels";

  // The banner's life in the first seconds, each moment taken on the frame it begins.
  struct Moment {
    const char* name;
    bool reached = false;
    float moved = 0.0f;
    std::string which;
  };
  Moment moments[] = {{"before the banner loads", false, 0.0f, ""},
                      {"the banner shows", false, 0.0f, ""},
                      {"the banner is replaced (none shows)", false, 0.0f, ""},
                      {"the banner shows again", false, 0.0f, ""}};
  float worstStep = 0.0f, worstButtonStep = 0.0f;
  std::string worstStepWhich, worstButtonWhich;
  std::vector<Placed> previous = first;
  int stage = 0;
  for (int frame = 0; frame < 240 && stage < 4; ++frame) {
    const bool showing = ads->bannerShowing();
    const bool begins = stage == 0 || (stage == 1 && showing) || (stage == 2 && !showing) ||
                        (stage == 3 && showing);
    if (begins) {
      Moment& m = moments[stage++];
      m.reached = true;
      m.moved = largestMove(first, &m.which);
    }
    std::string which;
    const float step1 = largestMove(previous, &which);
    if (step1 > worstStep) {
      worstStep = step1;
      worstStepWhich = which;
    }
    const float buttonStep = largestMove(previous, &which, true);
    if (buttonStep > worstButtonStep) {
      worstButtonStep = buttonStep;
      worstButtonWhich = which;
    }
    previous = interfaceNow();
    step();
  }
  for (const Moment& m : moments) {
    EXPECT_TRUE(m.reached) << m.name;
    EXPECT_LT(m.moved, 0.5f) << m.name << ": " << m.which << " moved " << m.moved << " px";
  }
  EXPECT_LT(worstStep, 0.5f) << "the largest jump in one frame: " << worstStep << " px ("
                             << worstStepWhich << ")";
  std::printf(
      "largest jump in one frame: of a panel's edge %.1f px (%s), of a button %.1f px (%s)\n",
      worstStep, worstStepWhich.c_str(), worstButtonStep, worstButtonWhich.c_str());

  // A tap where LATER was on the first frame still closes the prompt.
  eng::Object* later = gm()->ratingPanel->findDeep("Later");
  ASSERT_NE(later, nullptr);
  const auto at = std::find_if(first.begin(), first.end(),
                               [&](const Placed& p) { return p.path == later->path(); });
  ASSERT_NE(at, first.end());
  tap(at->centre);
  EXPECT_FALSE(gm()->ratingPanel->activeSelf()) << "the tap on LATER missed";
}

TEST_F(InterfaceLayout, TheWeaponButtonStepsAsideWhileTheBodyLiesBehindIt) {
  makeWorld({540.0f, 960.0f});
  openGame(30);
  gm()->startGame();
  step(40);
  eng::Object* group = world->find("Canvas")->findDeep("WeaponButtonGroup");
  ASSERT_NE(group, nullptr);
  auto* fade = group->getComponent<game::FadeOverBody>();
  auto* canvasGroup = group->getComponent<eng::CanvasGroup>();
  ASSERT_TRUE(fade && canvasGroup);
  const eng::Vec2 arms = screenCentre(*group);
  EXPECT_FALSE(fade->bodyBehind());
  EXPECT_EQ(canvasGroup->alpha, 1.0f);

  // A fling to the right ends in the bottom-right corner, under the button.
  fling({3.0f, 1.0f});
  step(180);
  ASSERT_TRUE(fade->bodyBehind()) << "the fling no longer lands behind the weapon button";
  EXPECT_LT(canvasGroup->alpha, 0.3f);
  EXPECT_FALSE(canvasGroup->blocksRaycasts);
  // A tap there reaches the body, not the weapon panel.
  tap(arms);
  EXPECT_FALSE(gm()->weaponePanel->activeSelf());

  // Flung back out, the body leaves the corner and the button is itself again.
  fling({-3.0f, 2.0f});
  step(180);
  EXPECT_FALSE(fade->bodyBehind());
  EXPECT_EQ(canvasGroup->alpha, 1.0f);
  EXPECT_TRUE(canvasGroup->blocksRaycasts);
  tap(arms);
  EXPECT_TRUE(gm()->weaponePanel->activeSelf()) << "the weapon button takes its tap again";
}

// Every button of the welcome screen answers a tap where a player sees it: none is dead.
TEST_F(InterfaceLayout, EveryWelcomeScreenButtonAnswersItsTap) {
  struct Case {
    const char* button;
    std::function<bool(InterfaceLayout&)> answered;
    bool closes;  // the answer is a panel that closes again
  };
  const Case cases[] = {
      {"infoPanel",
       [](InterfaceLayout& t) {
         return t.world->findObjectOfType<game::InfoPanel>(true)->isOpen();
       },
       true},
      {"settingsButton",
       [](InterfaceLayout& t) {
         return t.world->findObjectOfType<game::SettingsPanel>(true)->isOpen();
       },
       true},
      {"skinSelectionButton",
       [](InterfaceLayout& t) { return t.gm()->characterPanel->activeInHierarchy(); }, true},
      {"StartButton", [](InterfaceLayout& t) { return t.state().gameStarted; }, false},
  };
  for (const Case& c : cases) {
    makeWorld({540.0f, 960.0f});
    openGame(30);
    eng::Object* button = world->find("Canvas")->findDeep(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    ASSERT_FALSE(c.answered(*this)) << c.button;
    tap(screenCentre(*button));
    EXPECT_TRUE(c.answered(*this)) << c.button << " is dead";
    if (c.closes) {
      EXPECT_TRUE(game::InterfaceGate::of(*world)->panelOpen())
          << c.button << ": play goes on under the panel";
    }
  }
}

TEST_F(InterfaceLayout, TheInformationPanelNamesTheGameAndItsLibrariesAndGivesPlayBack) {
  makeWorld({540.0f, 960.0f});
  openGame(30);
  auto* info = world->findObjectOfType<game::InfoPanel>(true);
  tap(screenCentre(*world->find("Canvas")->findDeep("infoPanel")));
  ASSERT_TRUE(info->isOpen());
  EXPECT_EQ(info->versionLabel->text, std::string("Version ") + game::InfoPanel::version());
  // Each library it ships with, with the licence its package names.
  for (const char* library :
       {"SDL2", "SDL2_mixer", "libepoxy", "Bullet Physics", "GLM", "nlohmann-json", "SQLite",
        "Dear ImGui", "stb", "DejaVu fonts", "fmt"}) {
    eng::Object* row = info->sheet->findDeep(std::string("Library-") + library);
    ASSERT_NE(row, nullptr) << library;
    EXPECT_EQ(row->find("Name")->getComponent<eng::Text>()->text, library);
    EXPECT_FALSE(row->find("Licence")->getComponent<eng::Text>()->text.empty()) << library;
  }
  // A drag on the open panel flings nothing.
  gm()->startGame();
  step(40);
  const eng::Vec3 before = player()->spine->transform().position();
  fling({4.0f, 2.0f});
  step(30);
  EXPECT_LT(glm::distance(player()->spine->transform().position(), before), 0.3f);
  // CLOSE gives play back: the next drag flings.
  eng::Object* close = info->sheet->findDeep("Close");
  tap(screenCentre(*close));
  EXPECT_FALSE(info->isOpen());
  EXPECT_FALSE(game::InterfaceGate::of(*world)->panelOpen());
  fling({4.0f, 2.0f});
  step(30);
  EXPECT_GT(glm::distance(player()->spine->transform().position(), before), 1.0f);
}

// The game-over line says how far the run got when the time runs out.
TEST_F(InterfaceLayout, TheGameOverLineFitsTheBonesLeft) {
  struct Case {
    int bonesLeft;
    const char* line;
  };
  for (const Case& c : {Case{11, "Not a bone broken yet. Again!"}, Case{7, "7 bones left. Again!"},
                        Case{3, "Nearly! 3 bones left."}, Case{2, "Nearly! 2 bones left."},
                        Case{1, "So close! One bone left."}}) {
    makeWorld({540.0f, 960.0f});
    prefs->setInt("level", 4);  // a level with a timer
    openGame(30);
    ASSERT_TRUE(gm()->isTimerLevel);
    gm()->startGame();
    step(10);
    gm()->setBoneCount(c.bonesLeft);
    gm()->timer = 0.05f;
    step(90);  // the time runs out; the panel comes a second later
    ASSERT_TRUE(gm()->gameOverPanel->activeSelf()) << c.bonesLeft;
    const eng::Object* sad = gm()->gameOverPanel->find("gameOver/Sad");
    ASSERT_NE(sad, nullptr);
    EXPECT_EQ(sad->getComponent<eng::Text>()->text, c.line) << c.bonesLeft;
  }
}

}  // namespace
