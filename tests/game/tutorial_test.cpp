// The fling hint on the real content, played as a person plays: the hand glides from
// the character through its targets until the first touch of the level; it is not shown
// on the weapon level, hidden (not stopped) behind an open panel, stopped where it is by
// a touch, and the first level's first touch shows the hand on the weapon button.
#include <string>
#include <vector>

#include "engine/render/line_renderer.h"
#include "engine/ui/widgets.h"
#include "game/services/interface_gate.h"
#include "tests/game/game_fixture.h"

namespace {

class TutorialTest : public GameFixture {
 public:
  void load(int level) {
    prefs->setInt("level", level);
    openGame(2);
  }
  void start() {
    eng::Object* button = world->find("Canvas/WelcomeScreen/StartButton");
    ASSERT_NE(button, nullptr);
    tap(screenCentre(*button));
    ASSERT_TRUE(state().gameStarted);
  }
  eng::Object& hint() const { return *player()->tutorial; }
  eng::Object* hand() const { return hint().find("hand"); }
  eng::TrailRenderer* trail() const {
    eng::Object* t = hint().find("hand/trail");
    return t ? t->getComponent<eng::TrailRenderer>() : nullptr;
  }
  eng::Object* weaponHand() const { return gm()->weaponeCenterButton->object().find("Hand"); }
  bool handShown() const {
    return hint().activeInHierarchy() && hand() && hand()->activeInHierarchy() &&
           hand()->transform().localScale() == eng::Vec3(1.0f);
  }
  /// Steps until the hint is on screen in a glide (at most `frames`).
  bool stepUntilGliding(int frames = 200) {
    for (int i = 0; i < frames; ++i) {
      if (hint().activeInHierarchy()) return true;
      step();
    }
    return hint().activeInHierarchy();
  }
  /// A tap on play space, clear of the interface and the character.
  void tapPlay() { tap({300.0f, 900.0f}); }
};

// Every glide waits a second, glides for one and ends at y = 1 on the next target in
// turn: 0, 1, -1, 2, -2, and the sixth on 0 again. Each starts from the character.
TEST_F(TutorialTest, GlidesRunThroughTheTargetsAndTheSixthGoesBackToTheMiddle) {
  load(1);
  start();
  const eng::Vec3 home = player()->object().transform().position();
  const std::vector<float> expected = {0, 1, -1, 2, -2, 0};
  std::vector<float> ends;
  std::vector<float> starts;
  eng::Vec3 last{0.0f};
  bool was = false;
  int trailFrames = 0;
  for (int f = 0; f < 60 * 14 && ends.size() < expected.size(); ++f) {
    step();
    const bool now = hint().activeInHierarchy();
    if (now && !was) starts.push_back(hint().transform().position().y);
    if (now) {
      last = hint().transform().position();
      EXPECT_TRUE(handShown());
      if (trail() && trail()->emitting) ++trailFrames;
    }
    if (was && !now) {
      ends.push_back(last.x);
      EXPECT_NEAR(last.y, 1.0f, 0.08f);
      EXPECT_EQ(hint().transform().localPosition(), eng::Vec3(0.0f));
    }
    was = now;
  }
  ASSERT_EQ(ends.size(), expected.size());
  for (size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(ends[i], expected[i], 0.1f) << "glide " << i;
  // A glide starts on the character (the hint's origin is the character's).
  for (float y : starts) EXPECT_NEAR(y, home.y, 0.3f);
  EXPECT_GT(trailFrames, 5 * 50);
  EXPECT_GE(player()->tutorialGlides, 6);
  EXPECT_TRUE(player()->isTutorial);
  EXPECT_FALSE(weaponHand()->activeSelf());
}

struct LevelCase {
  const char* name;
  int level;
  bool glides;      // the fling hint glides before the first touch
  bool weaponHint;  // the first touch shows the hand on the weapon button
};

class TutorialLevels : public TutorialTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(TutorialLevels, TheWeaponLevelShowsNoHintAndOnlyTheFirstShowsTheWeaponHand) {
  const LevelCase c = GetParam();
  load(c.level);
  start();
  int shownFrames = 0;
  for (int i = 0; i < 150; ++i) {
    step();
    shownFrames += handShown() ? 1 : 0;
  }
  EXPECT_EQ(player()->tutorialGlides > 0, c.glides);
  EXPECT_EQ(shownFrames > 50, c.glides) << shownFrames;
  if (!c.glides) {
    // Dismissed on the first frame: no glide will ever start this level.
    EXPECT_FALSE(player()->isTutorial);
    EXPECT_FALSE(tweens->isTweening("tut_1"));
    EXPECT_FALSE(hand()->activeSelf());
  }
  tapPlay();
  EXPECT_EQ(weaponHand()->activeInHierarchy(), c.weaponHint);
  EXPECT_FALSE(player()->isTutorial);
  step(200);
  EXPECT_FALSE(handShown());
}

INSTANTIATE_TEST_SUITE_P(Levels, TutorialLevels,
                         testing::Values(LevelCase{"first", 1, true, true},
                                         LevelCase{"weapon_level", 2, false, false},
                                         LevelCase{"third", 3, true, false},
                                         LevelCase{"later", 7, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A touch mid-glide stops the hand where it is and hides it; the glide never finishes
// (the glide flag stays set) and none follows for the rest of the level.
TEST_F(TutorialTest, ATouchMidGlideStopsTheHandWhereItIs) {
  load(1);
  start();
  ASSERT_TRUE(stepUntilGliding());
  step(25);
  ASSERT_TRUE(handShown());
  const int glides = player()->tutorialGlides;
  const int64_t f = world->time().frameCount;
  script->at(f + 1).down({300.0f, 900.0f});
  step(1);
  const eng::Vec3 stoppedAt = hint().transform().position();
  EXPECT_GT(stoppedAt.y, player()->object().transform().position().y + 0.2f);
  EXPECT_LT(stoppedAt.y, 0.95f);
  EXPECT_FALSE(hand()->activeSelf());
  EXPECT_FALSE(tweens->isTweening("tut_1"));
  step(10);
  EXPECT_EQ(hint().transform().position(), stoppedAt);  // held there while the finger is down
  script->at(world->time().frameCount + 1).up({300.0f, 900.0f});
  step(300);
  EXPECT_TRUE(player()->startTutorial);
  EXPECT_EQ(player()->tutorialGlides, glides);
  EXPECT_FALSE(handShown());
  EXPECT_TRUE(weaponHand()->activeInHierarchy());
}

// Behind an open panel the glide goes on, unseen: the hand is scaled to nothing and the
// trail stops. The tap that opened the panel was the interface's, not a dismissal.
TEST_F(TutorialTest, AnOpenPanelHidesTheGlideWithoutStoppingIt) {
  load(1);
  start();
  step(40);  // the weapon button grows in
  tap(screenCentre(gm()->weaponeCenterButton->object()));
  ASSERT_TRUE(gm()->weaponePanel->activeInHierarchy());
  ASSERT_TRUE(game::InterfaceGate::of(*world)->panelOpen());
  EXPECT_TRUE(player()->isTutorial);

  const int glides = player()->tutorialGlides;
  int hiddenFrames = 0;
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 60 * 5; ++i) {
    step();
    if (!hint().activeInHierarchy()) continue;
    ++hiddenFrames;
    EXPECT_EQ(hand()->transform().localScale(), eng::Vec3(0.0f));
    ASSERT_NE(trail(), nullptr);
    EXPECT_FALSE(trail()->emitting);
    lowest = std::min(lowest, hint().transform().position().y);
    highest = std::max(highest, hint().transform().position().y);
  }
  EXPECT_GT(hiddenFrames, 100);
  EXPECT_GT(highest - lowest, 2.0f);  // it still glides
  EXPECT_GE(player()->tutorialGlides, glides + 2);
  EXPECT_TRUE(player()->isTutorial);

  // Closed again, the next glide shows.
  gm()->OpenCloseWeaponeMenu();
  step(10);
  ASSERT_TRUE(stepUntilGliding());
  bool shown = false;
  for (int i = 0; i < 70 && !shown; ++i) {
    step();
    shown = handShown();
  }
  EXPECT_TRUE(shown);
}

// The scene's interface events may hide and show the hand.
TEST_F(TutorialTest, TheSceneCanHideAndShowTheHand) {
  load(1);
  gm()->disableTutorialHand(false);
  EXPECT_FALSE(hand()->activeSelf());
  gm()->disableTutorialHand(true);
  EXPECT_TRUE(hand()->activeSelf());
}

}  // namespace
