// The interface's layout on the real game scene, with the local ad network at its
// shipped timings: the banner loads, is replaced by the second request and shows again
// in the first seconds, and nothing of the game's own may move under a finger meanwhile.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/sdk/local_ads.h"
#include "engine/ui/widgets.h"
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
  };
  std::vector<Placed> interfaceNow() const {
    std::vector<Placed> out;
    auto add = [&](eng::Object& o) {
      auto* rt = o.getComponent<eng::RectTransform>();
      if (rt == nullptr) return;
      const eng::Rect r = rt->screenRect();
      out.push_back(
          {o.path(), eng::Ref<eng::RectTransform>(rt), (r.min + r.max) * 0.5f, rt->size()});
    };
    eng::Object* canvas = world->find("Canvas");
    // The opening wipe is left out: it grows far past the window (where float loses its
    // centre) and is gone in a second; nothing is tapped on it.
    if (canvas != nullptr)
      for (eng::Object* panel : canvas->children())
        if (panel != gm()->fadeImage.get()) add(*panel);
    // The ad network's own card and strip are not the game's.
    for (eng::Button* b : world->findObjectsOfType<eng::Button>(true))
      if (b->object().root() == canvas) add(b->object());
    return out;
  }

  /// Pixels the furthest element has moved from `from`, or grown in its layout size (a
  /// pulse or a wipe scales about the centre: that is animation, not layout).
  static float largestMove(const std::vector<Placed>& from, std::string* which = nullptr) {
    float worst = 0.0f;
    for (const Placed& p : from) {
      if (!p.rect) continue;
      const eng::Rect r = p.rect->screenRect();
      const float d =
          glm::length((r.min + r.max) * 0.5f - p.centre) + glm::length(p.rect->size() - p.size);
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
  float worstStep = 0.0f;
  std::string worstStepWhich;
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
    previous = interfaceNow();
    step();
  }
  for (const Moment& m : moments) {
    EXPECT_TRUE(m.reached) << m.name;
    EXPECT_LT(m.moved, 0.5f) << m.name << ": " << m.which << " moved " << m.moved << " px";
  }
  EXPECT_LT(worstStep, 0.5f) << "the largest jump in one frame: " << worstStep << " px ("
                             << worstStepWhich << ")";
  std::printf("largest jump of a button or panel in one frame: %.1f px (%s)\n", worstStep,
              worstStepWhich.c_str());

  // A tap where LATER was on the first frame still closes the prompt.
  eng::Object* later = gm()->ratingPanel->findDeep("Later");
  ASSERT_NE(later, nullptr);
  const auto at = std::find_if(first.begin(), first.end(),
                               [&](const Placed& p) { return p.path == later->path(); });
  ASSERT_NE(at, first.end());
  tap(at->centre);
  EXPECT_FALSE(gm()->ratingPanel->activeSelf()) << "the tap on LATER missed";
}

}  // namespace
