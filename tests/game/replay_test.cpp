// The instant replay: a recorded fling run again in a world of its own is the live run
// step for step, and opening one changes nothing in the live world.
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/flow/ButtonCall.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_viewer.h"
#include "game/replay/replay_world.h"
#include "game/settings/SettingsPanel.h"
#include "tests/game/game_fixture.h"

namespace {

class Replay : public GameFixture {
 protected:
  // The active, interactable button that calls `method`, or null.
  eng::Object* buttonCalling(std::string_view method) {
    for (game::ButtonCall* call : world->findObjectsOfType<game::ButtonCall>()) {
      auto* b = call->object().getComponent<eng::Button>();
      if (call->method == method && b != nullptr && b->isInteractable()) return &call->object();
    }
    return nullptr;
  }
  // Taps it, as a player does; false when none shows.
  bool tapButton(std::string_view method) {
    eng::Object* o = buttonCalling(method);
    if (o != nullptr) tap(screenCentre(*o));
    return o != nullptr;
  }
  // The welcome screen's start control (after the day's gift, when it is offered).
  void tapStart() {
    if (tapButton("giveDailyBonus"))
      for (int i = 0; i < 600 && eng::activeInHierarchy(gm()->dailyBonusPanel); ++i) step();
    tapButton("startGame");
    ASSERT_TRUE(state().gameStarted) << "the start control did not start the run";
  }
  game::ReplayRecorder& recorder() { return *game::ReplayRecorder::of(*world); }

  // Every enabled body's position after each physics step, as the live world has them.
  class BodyProbe : public eng::System {
   public:
    void fixedStep(eng::World& w, float) override {
      if (!on) return;
      std::vector<eng::Vec3>& at = steps.emplace_back();
      for (const eng::Rigidbody* rb : w.activeComponents<eng::Rigidbody>())
        at.push_back(rb->object().transform().position());
    }
    bool on = false;
    std::vector<std::vector<eng::Vec3>> steps;
  };
};

TEST_F(Replay, NoFlingNoRecording) {
  prefs->setInt("level", 4);
  openGame(30);
  tapStart();
  step(30);
  EXPECT_FALSE(recorder().hasFling());
  EXPECT_EQ(recorder().lastFling(), nullptr);
  // A tap is not a fling.
  fling({0.3f, 0.2f});
  step(10);
  EXPECT_FALSE(recorder().hasFling());
}

// The replay world, run from the level's start on the recorded frames, puts every body
// where the live run had it after every physics step from the release; on a level played
// after a reload too, where the live world's services and clocks have moved on.
TEST_F(Replay, EveryBodyMatchesTheLiveRunStepForStep) {
  for (const bool afterReload : {false, true}) {
    SCOPED_TRACE(afterReload ? "second level after a reload" : "first level of the world");
    makeWorld();
    prefs->setInt("level", 5);
    prefs->setInt("ratingGiven", 1);  // no rating prompt on the second load
    openGame(20);
    if (afterReload) {
      tunables().isUaBuild = true;  // no interstitial between the levels
      tapStart();
      fling({-4.0f, 3.0f});
      step(90);
      gm()->NextRestartGame();
      stepUntilReloaded();
      step(120);
    }
    tapStart();
    step(15);
    auto* probe = world->emplace<BodyProbe>();
    fling({5.0f, 4.0f});
    ASSERT_TRUE(recorder().hasFling());
    probe->on = true;
    step(150);
    // Bones broke: break shots dipped the time and loose pieces joined the bodies.
    EXPECT_LT(state().BoneCount(), 11);
    auto rec = recorder().lastFling();
    ASSERT_NE(rec, nullptr);
    EXPECT_GT(rec->steps, 100);

    const eng::Random::State liveRandom = eng::Random::shared().state();
    std::string why;
    auto replay = game::ReplayWorld::build(*rec, {}, &why);
    ASSERT_NE(replay, nullptr) << why;
    EXPECT_EQ(eng::Random::shared().state(), liveRandom)
        << "the replay drew from the live sequence";
    EXPECT_EQ(replay->firstDriftStep(), -1);
    ASSERT_EQ(replay->stepCount(), rec->steps);
    ASSERT_EQ(static_cast<int>(probe->steps.size()), rec->steps);
    int firstDifferent = -1;
    for (int i = 0; i < rec->steps && firstDifferent < 0; ++i)
      if (replay->bodiesAfterStep(i + 1) != probe->steps[static_cast<size_t>(i)])
        firstDifferent = i;
    EXPECT_EQ(firstDifferent, -1) << "of " << rec->steps << " steps";
    EXPECT_GT(replay->frameCount(), 100);
  }
}

// ---- The viewer over the live world -------------------------------------------------------

class ReplayViewing : public Replay {
 protected:
  game::ReplayViewer* viewer() { return game::ReplayViewer::of(*world); }
  eng::Object* replayButton(const eng::Ref<eng::Object>& panel) {
    return panel ? panel->find("ReplayButton") : nullptr;
  }
  bool shown(eng::Object* button) {
    auto* group = button ? button->getComponent<eng::CanvasGroup>() : nullptr;
    return button && button->activeInHierarchy() && group && group->alpha > 0.0f &&
           group->blocksRaycasts;
  }
  // A control of the open replay, by its path in UI/ReplayPanel.
  eng::Vec2 control(const char* path) {
    eng::World* c = viewer() ? viewer()->controls() : nullptr;
    eng::Object* root = c ? c->find("ReplayPanel") : nullptr;
    eng::Object* o = root ? root->find(path) : nullptr;
    EXPECT_NE(o, nullptr) << path;
    return o ? screenCentre(*o) : eng::Vec2(0.0f);
  }
  // Everything of the live world a replay must leave alone: the saved store, the coins
  // (balance and counter), the ads' timers and state, the clocks, the run.
  std::string liveState() {
    nlohmann::json s;
    for (const eng::PreferenceEntry& e : prefs->entries()) s["prefs"][e.key] = e.valueText();
    const nlohmann::json r = game::report(*world);
    for (const char* k : {"coins", "ads", "adNetwork", "panels", "boneCount", "gameStarted"})
      s[k] = r[k];
    s["time"] = world->time().time;
    s["unscaled"] = world->time().unscaledTime;
    s["accumulator"] = world->fixedAccumulator();
    if (gm() && gm()->currencyText) s["counter"] = gm()->currencyText->text;
    return s.dump();
  }
  // Starts level 4 and flings once (recorded), then lets it fly.
  void playAFling() {
    prefs->setInt("level", 4);
    prefs->setInt("ratingGiven", 1);
    openGame(20);
    tapStart();
    step(10);
    fling({5.0f, 4.0f});
    step(60);
    ASSERT_TRUE(recorder().hasFling());
  }
};

TEST_F(ReplayViewing, NoFlingYetNoButtonAndNothingOpens) {
  prefs->setInt("level", 4);
  openGame(20);
  tapStart();
  step(10);
  gm()->gameOver(0.0f);
  step(30);
  ASSERT_TRUE(eng::activeInHierarchy(gm()->gameOverPanel));
  eng::Object* button = replayButton(gm()->gameOverPanel);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(shown(button));
  tap(screenCentre(*button));
  EXPECT_FALSE(world->held());
  EXPECT_FALSE(viewer() && viewer()->isOpen());
  EXPECT_FALSE(game::ReplayViewer::in(*world).open()) << "nothing to replay";
  EXPECT_FALSE(world->held());
}

// The level-complete panel, coins flying into the counter: REPLAY holds the live world
// while the fling plays again (speeds, scrub, orbit, a tap where the pause control is),
// and on close the level goes on exactly as it would have without the replay.
TEST_F(ReplayViewing, OpenedWhileCoinsFlyItChangesNothingAndTheLevelGoesOn) {
  std::string withReplay[2], without[2];
  for (const bool replay : {true, false}) {
    SCOPED_TRACE(replay ? "with a replay" : "without");
    makeWorld();
    playAFling();
    gm()->levelComplete(0.0f);
    for (int i = 0;
         i < 240 && !eng::activeInHierarchy(gm()->levelCompletePanel->find("RewardMeter")); ++i)
      step();
    step(30);
    tapButton("GetSimpleReward");  // the coins fly
    step(6);
    eng::Object* button = replayButton(gm()->levelCompletePanel);
    ASSERT_TRUE(shown(button));
    if (!replay) {
      // The same two live frames of a tap, beside the button.
      tap(screenCentre(*button) + eng::Vec2(400.0f, 0.0f));
      without[0] = liveState();
    } else {
      tap(screenCentre(*button));
      ASSERT_TRUE(world->held());
      ASSERT_TRUE(viewer() && viewer()->isOpen());
      withReplay[0] = liveState();
      game::ReplayViewer& v = *viewer();
      tap(control("Bar/Speed-4"));
      EXPECT_EQ(v.speed(), 0.25f);
      v.seek(0.0);
      step(60);
      EXPECT_NEAR(v.position(), 0.25, 0.02) << "a second at a quarter of the speed";
      // The scrub bar runs it back and forth.
      const eng::Vec2 start = control("Bar/Scrub/HandleArea");
      const float width = viewer()
                              ->controls()
                              ->find("ReplayPanel/Bar/Scrub/HandleArea")
                              ->getComponent<eng::RectTransform>()
                              ->screenRect()
                              .size()
                              .x;
      const int64_t f = world->time().frameCount;
      script->at(f + 1).down(start);
      script->at(f + 2).drag(start, start + eng::Vec2(width * 0.3f, 0.0f), 10);
      script->at(f + 12).up(start + eng::Vec2(width * 0.3f, 0.0f));
      step(13);
      EXPECT_NEAR(v.position() / v.replay()->duration(), 0.8, 0.05);
      const int later = v.replay()->frame();
      v.seek(0.1);
      step();
      EXPECT_LT(v.replay()->frame(), later);
      // One finger anywhere else turns the camera.
      const eng::Vec2 mid(540.0f, 700.0f);
      const int64_t g = world->time().frameCount;
      script->at(g + 1).swipe(mid, mid + eng::Vec2(300.0f, 150.0f), 10);
      step(13);
      EXPECT_GT(v.replay()->orbitYaw(), 10.0f);
      // Where the pause control was: the replay's, not the held world's.
      if (eng::Object* pause = buttonCalling("Pause")) tap(screenCentre(*pause));
      EXPECT_TRUE(world->held());
      step(200);
      EXPECT_EQ(liveState(), withReplay[0]) << "the live world moved during the replay";
      // Closed on the release, before the live world's next frame: as it was left.
      const eng::Vec2 close = control("Close");
      const int64_t h = world->time().frameCount;
      script->at(h + 1).down(close);
      script->at(h + 2).up(close);
      step(2);
      EXPECT_FALSE(world->held());
      EXPECT_EQ(liveState(), withReplay[0]);
      step();  // the frame after a tap, as without
    }
    // The coins land and the next level loads, with or without the replay alike.
    step(150);
    (replay ? withReplay : without)[1] = liveState();
    stepUntilReloaded(600);
    EXPECT_EQ(state().level, 5);
  }
  EXPECT_EQ(withReplay[1], without[1]) << "the level did not go on as it would have";
}

// The game-over panel: the replay, then the revive the panel offers.
TEST_F(ReplayViewing, GameOverReplayThenRevive) {
  tunables().isUaBuild = true;  // a revive without an ad to watch
  playAFling();
  gm()->gameOver(0.0f);
  step(30);
  eng::Object* button = replayButton(gm()->gameOverPanel);
  ASSERT_TRUE(shown(button));
  tap(screenCentre(*button));
  ASSERT_TRUE(world->held());
  step(90);
  const int64_t f = world->time().frameCount;
  script->at(f + 1).key(eng::Key::Escape);  // the desktop's close
  step(3);
  ASSERT_FALSE(world->held());
  ASSERT_TRUE(eng::activeInHierarchy(gm()->gameOverPanel));
  ASSERT_TRUE(gm()->reviveButton);
  tap(screenCentre(gm()->reviveButton->object()));
  EXPECT_TRUE(state().gameStarted) << "revived";
  EXPECT_FALSE(eng::activeInHierarchy(gm()->gameOverPanel));
}

// The pause sheet offers REPLAY once the level has a fling; the replay leaves it paused.
TEST_F(ReplayViewing, PausedTheReplayLeavesThePause) {
  for (const bool flung : {false, true}) {
    SCOPED_TRACE(flung ? "after a fling" : "before any fling");
    makeWorld();
    prefs->setInt("level", 4);
    prefs->setInt("ratingGiven", 1);
    openGame(20);
    tapStart();
    step(10);
    if (flung) {
      fling({5.0f, 4.0f});
      step(40);
    }
    eng::Object* pause = buttonCalling("Pause");
    ASSERT_NE(pause, nullptr);
    tap(screenCentre(*pause));
    ASSERT_TRUE(world->time().paused);
    auto* settings = world->findObjectOfType<game::SettingsPanel>();
    ASSERT_NE(settings, nullptr);
    eng::Object* button = settings->sheet ? settings->sheet->find("ReplayButton") : nullptr;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(shown(button), flung);
    tap(screenCentre(*button));
    EXPECT_EQ(world->held(), flung);
    if (!flung) continue;
    // The pause came in the middle of a frame's steps: the replay still runs with them.
    EXPECT_EQ(viewer()->replay()->firstDriftStep(), -1);
    step(30);
    tap(control("Close"));
    EXPECT_FALSE(world->held());
    EXPECT_TRUE(world->time().paused) << "still paused";
    EXPECT_TRUE(settings->isOpen());
  }
}

}  // namespace
