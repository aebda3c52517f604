// The instant replay: a recorded fling run again in a world of its own is the live run
// step for step, and opening one changes nothing in the live world.
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/flow/ButtonCall.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_world.h"
#include "tests/game/game_fixture.h"

namespace {

class Replay : public GameFixture {
 protected:
  // Taps the active button that calls `method`, as a player does; false when none shows.
  bool tapButton(std::string_view method) {
    for (game::ButtonCall* call : world->findObjectsOfType<game::ButtonCall>()) {
      auto* b = call->object().getComponent<eng::Button>();
      if (call->method != method || b == nullptr || !b->isInteractable()) continue;
      tap(screenCentre(call->object()));
      return true;
    }
    return false;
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

}  // namespace
