/*
 * Drives the tween system through its public handles and checks values at chosen moments of
 * simulated time. Most cases create a tween from a getter, a setter, an end value and a length,
 * chain options onto the returned handle, then step the world and compare the written value with
 * one worked out by hand. With the default step of 0.05 s, half a second is ten frames. Lambdas
 * capture locals by reference, so those locals must outlive the frames being played. Tolerances
 * are used mid-flight, while landings are held to exact or near-exact end values.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "tests/engine/tween/tween_fixture.h"

namespace eng::test {
namespace {

// ---- Easing -------------------------------------------------------------------------

struct EaseCase {
  Ease ease;
  // Expected curve value at t = 0.5, the point where the In, Out and InOut variants of one curve
  // differ clearly: 0.25, 0.75 and 0.5 for the quadratic ones.
  float atHalf;
};

// The ends are compared exactly because a tween must land on its end value without rounding drift.
// Midpoints may leave the 0 to 1 range: InBack gives 2.70158 * 0.125 - 1.70158 * 0.25 =
// -0.0876975, so callers can't assume a clamped result.
TEST(EaseTest, EndsAreExactAndMidpointsMatchTheCurve) {
  const EaseCase cases[] = {
      {Ease::Linear, 0.5f},
      {Ease::InSine, 1.0f - std::sqrt(0.5f)},
      {Ease::OutSine, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.5f},
      {Ease::InQuad, 0.25f},
      {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},
      {Ease::InCubic, 0.125f},
      {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f},
      {Ease::InBack, -0.0876975f},
      {Ease::OutBack, 1.0876975f},
      {Ease::OutBounce, 0.765625f},
  };
  for (const auto& c : cases) {
    // The expectations share the same lines for each row, so the trace adds the ease's number to
    // tell which row failed.
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_EQ(evaluateEase(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(evaluateEase(c.ease, 1.0f), 1.0f);
    EXPECT_NEAR(evaluateEase(c.ease, 0.5f), c.atHalf, 1e-4f);
  }
  // OutElastic stays out of the table because its midpoint isn't pinned down here, only its exact
  // end and its early overshoot.
  EXPECT_EQ(evaluateEase(Ease::OutElastic, 1.0f), 1.0f);
  EXPECT_GT(evaluateEase(Ease::OutElastic, 0.1f), 1.0f);  // overshoots early
}

// ---- One tween ----------------------------------------------------------------------

TEST_F(TweenTest, FloatTweenFollowsItsEaseAndLandsOnTheEnd) {
  int updates = 0, completes = 0;
  auto h = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
               .setEase(Ease::Linear)
               .onUpdate([&] { ++updates; })
               .onComplete([&] { ++completes; });
  // Ten frames of 0.05 s take the linear tween halfway, from 0 to 5.
  play(0.5f);
  EXPECT_NEAR(value, 5.0f, 1e-3f);
  EXPECT_TRUE(h.active());
  play(0.5f);
  EXPECT_FLOAT_EQ(value, 10.0f);
  EXPECT_FALSE(h.active());
  EXPECT_EQ(completes, 1);
  // One update for each of the 20 frames in the second, so the frame that lands on the end must
  // report an update as well as the completion.
  EXPECT_EQ(updates, 20);
  // Ten more frames after the end show that a finished tween doesn't call back again.
  play(0.5f);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
  play(0.5f);
  // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75; a linear default would give 0.5.
  EXPECT_NEAR(value, 0.75f, 1e-3f);
}

TEST_F(TweenTest, DelayWaitsAndStartValueIsReadWhenItStarts) {
  int starts = 0;
  auto h = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
               .setEase(Ease::Linear)
               .setDelay(0.5f)
               .onStart([&] { ++starts; });
  play(0.25f);
  value = 4.0f;  // changed after creation, before the start
  // The total is now 0.45 s, one frame short of the 0.5 s delay, so neither onStart nor the setter
  // may have run.
  play(0.2f);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(value, 4.0f);
  EXPECT_TRUE(h.active());
  play(0.55f);  // 0.5 s into the tween itself
  EXPECT_EQ(starts, 1);
  // Halfway from 4 to 10 is 7. Had the start been captured at creation, when the value was 0, this
  // would be 5.
  EXPECT_NEAR(value, 7.0f, 1e-3f);
  play(0.5f);
  EXPECT_FLOAT_EQ(value, 10.0f);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, ZeroLengthTweenLandsInTheFirstPass) {
  bool done = false;
  tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 3.0f, 0.0f).onComplete([&] {
    done = true;
  });
  world.step(kDt);
  EXPECT_EQ(value, 3.0f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, RelativeFromAndFromTo) {
  float a = 2.0f, b = 2.0f, c = 0.0f;
  // A relative end is added to the start value, so a goes from 2 to 2 + 3 = 5. It keeps the
  // default ease, which is why only its landing is checked.
  tweens->to<float>([&] { return a; }, [&](float v) { a = v; }, 3.0f, 1.0f).setRelative();
  // setFrom swaps the direction: the given 8 becomes the start and the current 2 becomes the end,
  // which makes the linear midpoint 5.
  tweens->to<float>([&] { return b; }, [&](float v) { b = v; }, 8.0f, 1.0f)
      .setFrom()
      .setEase(Ease::Linear);
  tweens->fromTo<float>([&](float v) { c = v; }, -1.0f, 1.0f, 1.0f).setEase(Ease::Linear);
  play(0.5f);
  EXPECT_NEAR(b, 5.0f, 1e-3f);  // from 8 back towards 2
  EXPECT_NEAR(c, 0.0f, 1e-3f);
  play(0.5f);
  EXPECT_FLOAT_EQ(a, 5.0f);
  EXPECT_FLOAT_EQ(b, 2.0f);
  EXPECT_FLOAT_EQ(c, 1.0f);
}

TEST_F(TweenTest, SpeedBasedWorksOutDurationFromDistance) {
  Vec3 p(0.0f);
  // With setSpeedBased the last argument is units per second instead of seconds: a distance of 4
  // at speed 2 takes 2 s. The duration is read only after the tween has begun, when its start
  // value is known.
  auto h = tweens->to<Vec3>([&] { return p; }, [&](const Vec3& v) { p = v; }, Vec3(4, 0, 0), 2.0f)
               .setSpeedBased()
               .setEase(Ease::Linear);
  play(1.0f);
  EXPECT_NEAR(p.x, 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(h.duration(), 2.0f);
  play(1.0f);
  EXPECT_FLOAT_EQ(p.x, 4.0f);
  EXPECT_FALSE(h.active());
}

TEST_F(TweenTest, VectorAndColourTweensBlendEveryComponent) {
  Vec2 v2(0.0f);
  Color col(1, 1, 1, 1);
  tweens->to<Vec2>([&] { return v2; }, [&](const Vec2& v) { v2 = v; }, Vec2(2, -2), 1.0f)
      .setEase(Ease::Linear);
  // Red is 1 at both ends and must hold still, while green and alpha fall from 1 to 0 and pass 0.5
  // at half time.
  tweens->to<Vec4>([&] { return col; }, [&](const Vec4& v) { col = v; }, Color(1, 0, 0, 0), 1.0f)
      .setEase(Ease::Linear);
  play(0.5f);
  EXPECT_NEAR(v2.x, 1.0f, 1e-3f);
  EXPECT_NEAR(v2.y, -1.0f, 1e-3f);
  EXPECT_NEAR(col.g, 0.5f, 1e-3f);
  EXPECT_NEAR(col.a, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(col.r, 1.0f);
}

TEST_F(TweenTest, QuatTurnsTheShortestWay) {
  Object* o = world.createObject("spinner");
  // From 350 to 10 degrees is 20 degrees through 0 but 340 the other way. Blending raw Euler
  // angles would pass through 180.
  o->transform().setLocalEulerAngles(Vec3(0, 350, 0));
  tweens->rotateLocal(o->transform(), Vec3(0, 10, 0), 1.0f).setEase(Ease::Linear);
  play(0.5f);
  // Through 0, not through 180.
  const Vec3 mid = o->transform().localEulerAngles();
  // The angle may read as just above 0 or just below 360, so it is wrapped to be centred on 0:
  // 359.95 becomes fmod(539.95, 360) - 180 = -0.05.
  EXPECT_NEAR(std::fmod(mid.y + 180.0f, 360.0f) - 180.0f, 0.0f, 0.1f);
  play(0.25f);
  EXPECT_NEAR(o->transform().localEulerAngles().y, 5.0f, 0.1f);
  play(0.25f);
  EXPECT_NEAR(o->transform().localEulerAngles().y, 10.0f, 0.01f);
}

// ---- Loops --------------------------------------------------------------------------

TEST_F(TweenTest, RestartLoopsJumpBackAndCountLoops) {
  // The length is per loop, so three loops of 0.5 s end at 1.5 s. At 0.75 s one loop is complete
  // and the second is half done.
  auto h = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f)
               .setEase(Ease::Linear)
               .setLoops(3, LoopType::Restart);
  play(0.75f);
  EXPECT_NEAR(value, 0.5f, 1e-3f);  // halfway through the second loop
  EXPECT_EQ(h.completedLoops(), 1);
  play(0.75f);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FALSE(h.active());
}

TEST_F(TweenTest, InfiniteYoyoSwingsBackAndForthAndNeverEnds) {
  bool completed = false;
  auto h = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
               .setEase(Ease::Linear)
               .setLoops(-1, LoopType::Yoyo)
               .onComplete([&] { completed = true; });
  // Each direction counts as one loop of 1 s. At 1.25 s the value has come back a quarter from 1,
  // and at 2.25 s it has gone out a quarter from 0.
  play(1.25f);
  EXPECT_NEAR(value, 0.75f, 1e-3f);  // on its way back
  play(1.0f);
  EXPECT_NEAR(value, 0.25f, 1e-3f);  // on its way out again
  play(20.0f);
  EXPECT_TRUE(h.active());
  EXPECT_FALSE(completed);
  // After 22.25 s, 22 one-second loops have finished.
  EXPECT_GE(h.completedLoops(), 22);
  h.kill(true);  // completing a forever loop ends the loop under way
  EXPECT_TRUE(completed);
  EXPECT_FALSE(h.active());
}

TEST_F(TweenTest, YoyoEaseIsMirroredOnTheWayBack) {
  tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
      .setEase(Ease::InQuad)
      .setLoops(2, LoopType::Yoyo);
  play(1.25f);
  // A quarter into the return, the curve is read at 0.75, giving 0.5625. Easing the return afresh
  // would give 1 - 0.25 * 0.25 = 0.9375 instead.
  EXPECT_NEAR(value, evaluateEase(Ease::InQuad, 0.75f), 1e-3f);
  play(0.75f);
  EXPECT_FLOAT_EQ(value, 0.0f);  // an even yoyo ends where it began
}

// ---- Clocks ---------------------------------------------------------------------------

TEST_F(TweenTest, UnscaledKeepsRealPaceWhileScaledSlowsWithTimeScale) {
  float scaled = 0.0f, real = 0.0f;
  tweens->to<float>([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f)
      .setEase(Ease::Linear);
  tweens->to<float>([&] { return real; }, [&](float v) { real = v; }, 1.0f, 1.0f)
      .setEase(Ease::Linear)
      .setUnscaled();
  // The scale is changed after both tweens exist, so it must be applied frame by frame, not fixed
  // at creation. Half a real second then advances the scaled tween by only 0.05 s.
  world.time().timeScale = 0.1f;
  play(0.5f);
  EXPECT_NEAR(real, 0.5f, 1e-3f);
  EXPECT_NEAR(scaled, 0.05f, 1e-3f);
  play(0.5f);
  EXPECT_FLOAT_EQ(real, 1.0f);
  EXPECT_NEAR(scaled, 0.1f, 1e-3f);
  // Ten real seconds in total at a scale of 0.1 make the one scaled second that the slow tween
  // needs.
  play(9.0f);
  EXPECT_FLOAT_EQ(scaled, 1.0f);
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweens) {
  auto h = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
  world.time().timeScale = 0.0f;
  play(3.0f);
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(h.active());
}

// ---- Ids and killing ------------------------------------------------------------------

TEST_F(TweenTest, RunningIdDropsTheSecondRequest) {
  int made = 0;
  // Counts its calls, so the test can tell a request that was dropped before the factory ran from
  // one that built a tween and threw it away.
  auto make = [&] {
    ++made;
    return tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f);
  };
  TweenHandle first = tweens->ifIdle("pulse", make);
  EXPECT_TRUE(first.active());
  EXPECT_TRUE(tweens->isTweening("pulse"));
  play(0.2f);
  // The first tween is 0.2 s into its 0.5 s, so the id is busy and the caller gets an empty handle
  // instead of the running one.
  TweenHandle second = tweens->ifIdle("pulse", make);
  EXPECT_FALSE(second.active());
  EXPECT_EQ(second, TweenHandle());
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(tweens->isTweening("other"));
  play(0.3f);
  EXPECT_FALSE(tweens->isTweening("pulse"));
  EXPECT_TRUE(tweens->ifIdle("pulse", make).active());  // idle again: honoured
  EXPECT_EQ(made, 2);
}

TEST_F(TweenTest, IdIsTweeningDuringDelayAndKillByIdSkipsCompletion) {
  bool completed = false;
  auto h = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
               .setDelay(1.0f)
               .setId("hint")
               .onComplete([&] { completed = true; });
  // Shares the id but writes nothing, so value can only change through the first tween. At the
  // kill this one is half done and the first is still in its delay; both must count towards the 2.
  tweens->to<float>([&] { return value; }, [&](float) {}, 1.0f, 1.0f).setId("hint");
  play(0.5f);
  EXPECT_TRUE(tweens->isTweening("hint"));
  EXPECT_EQ(tweens->kill("hint"), 2);
  EXPECT_FALSE(tweens->isTweening("hint"));
  EXPECT_FALSE(h.active());
  play(2.0f);
  EXPECT_FALSE(completed);
  EXPECT_EQ(value, 0.0f);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCallsBack) {
  int completes = 0;
  auto h = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 5.0f, 1.0f)
               .setDelay(0.3f)
               .onComplete([&] { ++completes; });
  // The tween is still in its delay and has never been stepped, yet completing it must write the
  // end value and call back once.
  h.kill(true);
  EXPECT_FLOAT_EQ(value, 5.0f);
  EXPECT_EQ(completes, 1);
  h.kill(true);  // stale: nothing
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensSafely) {
  // Declared before the tween and captured by reference, because the callback needs the handle
  // that is assigned only after the whole chain has run.
  TweenHandle self;
  int updates = 0;
  self = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
             .onUpdate([&] {
               // Kills the tween from inside its own update, so the system must cope with a tween
               // ending while it is being advanced. The count stays at 3 afterwards.
               if (++updates == 3) self.kill();
             });
  float chained = 0.0f;
  int chainedUpdates = 0;
  tweens->to<float>([] { return 0.0f; }, [](float) {}, 1.0f, 0.1f).onComplete([&] {
    // Created inside the pass: first advanced in the next frame's pass.
    tweens->to<float>([&] { return chained; }, [&](float v) { chained = v; }, 1.0f, 0.0f)
        .onUpdate([&] { ++chainedUpdates; });
    EXPECT_EQ(chainedUpdates, 0);
  });
  play(0.1f);
  EXPECT_EQ(chainedUpdates, 0);
  // The chained tween has zero length, so this single step both advances it for the first time and
  // lands it on 1.
  world.step(kDt);
  EXPECT_EQ(chainedUpdates, 1);
  EXPECT_EQ(chained, 1.0f);
  play(1.0f);
  EXPECT_EQ(updates, 3);
  EXPECT_FALSE(self.active());
}

TEST_F(TweenTest, StaleHandleNeverReachesTheTweenReusingItsSlot) {
  // Zero length makes it finish in the next step, which frees its slot before fresh is created.
  auto old = tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.0f);
  world.step(kDt);
  ASSERT_FALSE(old.active());
  float other = 0.0f;
  auto fresh = tweens->to<float>([&] { return other; }, [&](float v) { other = v; }, 2.0f, 1.0f);
  EXPECT_TRUE(fresh.active());
  EXPECT_FALSE(old == fresh);
  // If any of these calls reached fresh, the 5 s delay or the kill would keep it from arriving at
  // 2 within the second played below.
  old.setDelay(5.0f).setLoops(-1).kill();  // all ignored
  EXPECT_TRUE(fresh.active());
  play(1.0f);
  EXPECT_FLOAT_EQ(other, 2.0f);
}

// ---- Targets --------------------------------------------------------------------------

class Holder : public Component {
  ENG_COMPONENT(Holder)
 public:
  // Written through a raw pointer by the tween under test, so that tween must stop before the
  // component is freed.
  float amount = 0.0f;
};

TEST_F(TweenTest, DestroyedTargetKillsItsTweenSilently) {
  Object* o = world.createObject("mover");
  Holder* holder = o->addComponent<Holder>();
  int calls = 0;
  auto move = tweens->move(o->transform(), Vec3(10, 0, 0), 1.0f).onComplete([&] { ++calls; });
  // The lambdas hold a plain pointer and can't notice the object's death; bind gives the system a
  // reference to check before it calls them.
  auto field = tweens
                   ->to<float>([holder] { return holder->amount; },
                               [holder](float v) { holder->amount = v; }, 1.0f, 1.0f)
                   .bind(Ref<Holder>(holder))
                   .onUpdate([&] { ++calls; })
                   .onComplete([&] { ++calls; });
  play(0.5f);
  const int before = calls;
  world.destroy(o);
  world.step(kDt);  // freed at the end of this frame
  play(1.0f);       // the sanitizer build proves nothing touched the freed object
  EXPECT_FALSE(move.active());
  EXPECT_FALSE(field.active());
  EXPECT_LE(calls, before + 1);  // at most the update of the frame it was destroyed in
  EXPECT_EQ(tweens->activeTweens(), 0);
}

TEST_F(TweenTest, KillBoundAndKillAllReachOnlyWhatTheyName) {
  Object* a = world.createObject("a");
  Object* b = world.createObject("b");
  int completes = 0;
  tweens->moveX(a->transform(), 1.0f, 1.0f).onComplete([&] { ++completes; });
  tweens->scale(a->transform(), 2.0f, 1.0f);
  auto other = tweens->moveX(b->transform(), 1.0f, 1.0f);
  // Both tweens were made from a's transform but are found through the object itself. They are
  // completed, not just dropped; only moveX has a callback, so completes is 1.
  EXPECT_EQ(tweens->killBound(*a, true), 2);
  EXPECT_EQ(completes, 1);
  EXPECT_FLOAT_EQ(a->transform().position().x, 1.0f);
  EXPECT_TRUE(other.active());
  tweens->sequence().append(tweens->delay(1.0f));
  EXPECT_EQ(tweens->killAll(), 2);  // b's tween and the sequence (its child goes with it)
  EXPECT_EQ(tweens->activeTweens() + tweens->activeSequences(), 0);
}

TEST_F(TweenTest, BindingAnAlreadyEmptyTargetNeverCallsTheSetter) {
  // An empty reference must count as a dead target, not as being unbound. With zero length the
  // tween would otherwise land, and call the setter, in the first step.
  Ref<Object> gone;
  bool touched = false;
  auto h = tweens
               ->to<float>(
                   [&] {
                     touched = true;
                     return 0.0f;
                   },
                   [&](float) { touched = true; }, 1.0f, 0.0f)
               .bind(gone);
  world.step(kDt);
  EXPECT_FALSE(touched);
  EXPECT_FALSE(h.active());
}

TEST_F(TweenTest, UnboundTweensSurviveASceneLoad) {
  world.setSceneBuilder(0, "game", [](World& w) { w.createObject("room"); });
  world.loadSceneNow(0);
  tweens->to<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
  Object* room = world.find("room");
  auto bound = tweens->moveX(room->transform(), 3.0f, 1.0f);
  play(0.5f);
  // Loading again destroys the first room and its bound tween, while the unbound one carries on
  // and finishes its second half. The room pointer is invalid from here on.
  world.loadSceneNow(0);
  play(0.5f);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FALSE(bound.active());
}

// ---- Transform shortcuts -------------------------------------------------------------

TEST_F(TweenTest, MoveShortcutsReachTheirTargetsInTheRightSpace) {
  Object* parent = world.createObject("parent");
  // The offset separates the two spaces: world (1, 2, 3) is local (-99, 2, 3), so a shortcut
  // working in the wrong space misses by 100.
  parent->transform().setPosition(Vec3(100, 0, 0));
  Object* o = world.createObject("child", parent);
  tweens->move(o->transform(), Vec3(1, 2, 3), 0.5f);
  play(0.5f);
  EXPECT_NEAR(glm::length(o->transform().position() - Vec3(1, 2, 3)), 0.0f, 1e-4f);

  tweens->moveLocal(o->transform(), Vec3(0, 5, 0), 0.5f);
  tweens->scale(o->transform(), 2.0f, 0.5f);
  play(0.5f);
  EXPECT_NEAR(glm::length(o->transform().localPosition() - Vec3(0, 5, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(o->transform().localScale().z, 2.0f, 1e-5f);

  // One axis moves; the others keep whatever they are at each frame.
  tweens->moveLocalY(o->transform(), -5.0f, 0.5f).setEase(Ease::Linear);
  // Runs alongside moveLocalY on the same transform. If either wrote back a whole stored position,
  // it would undo the other's axis.
  tweens->moveX(o->transform(), 90.0f, 0.5f);
  play(0.5f);
  EXPECT_NEAR(o->transform().localPosition().y, -5.0f, 1e-4f);
  EXPECT_NEAR(o->transform().position().x, 90.0f, 1e-4f);
  EXPECT_NEAR(o->transform().localPosition().z, 0.0f, 1e-4f);

  tweens->rotate(o->transform(), Vec3(0, 0, 20), 0.2f);
  play(0.2f);
  EXPECT_NEAR(o->transform().eulerAngles().z, 20.0f, 0.01f);
}

TEST_F(TweenTest, ShakeWandersWithinStrengthAndEndsWhereItStarted) {
  Object* cam = world.createObject("camera");
  const Vec3 home(0, 1, -10);
  cam->transform().setLocalPosition(home);
  tweens->setSeed(7);
  float farthest = 0.0f;
  auto h = tweens->shakePosition(cam->transform(), 0.5f, 0.125f, 10, 90.0f).onUpdate([&] {
    const Vec3 d = cam->transform().localPosition() - home;
    // Strength limits each axis separately, so the largest single component is tracked. The length
    // of the offset could exceed 0.125 when several axes are displaced at once.
    for (int i = 0; i < 3; ++i) farthest = std::max(farthest, std::fabs(d[i]));
  });
  play(0.5f, 1.0f / 60.0f);
  EXPECT_FALSE(h.active());
  // Exact equality, because any leftover offset would add up over repeated shakes.
  EXPECT_EQ(cam->transform().localPosition(), home);
  EXPECT_GT(farthest, 0.02f);
  EXPECT_LE(farthest, 0.125f + 1e-5f);
}

TEST_F(TweenTest, ShakeIsRepeatableFromTheSameSeed) {
  // Reseeds and uses a new object on each run, so the seed is the only thing that differs. The
  // callback holds points by reference, which works because the 0.3 s tween ends within the play
  // call, before the function returns.
  auto path = [&](uint64_t seed) {
    Object* o = world.createObject("o");
    tweens->setSeed(seed);
    std::vector<Vec3> points;
    tweens->shakePosition(o->transform(), 0.3f, Vec3(1, 1, 0)).onUpdate([&, o] {
      points.push_back(o->transform().localPosition());
    });
    play(0.3f);
    world.destroyImmediate(o);
    return points;
  };
  const auto a = path(3);
  EXPECT_EQ(a, path(3));
  EXPECT_NE(a, path(4));
  for (const Vec3& p : a) EXPECT_EQ(p.z, 0.0f);  // a zero axis stays still
}

TEST_F(TweenTest, PunchScaleSwingsAndEndsAtTheStartScale) {
  Object* o = world.createObject("badge");
  o->transform().setLocalScale(Vec3(1.0f));
  float lo = 1.0f, hi = 1.0f;
  tweens->punchScale(o->transform(), Vec3(0.2f), 0.3f, 10, 1.0f).onUpdate([&] {
    lo = std::min(lo, o->transform().localScale().x);
    hi = std::max(hi, o->transform().localScale().x);
  });
  // Steps of 1/60 s give 18 samples; the default step would give only 6 and could miss the peaks
  // checked below.
  play(0.3f, 1.0f / 60.0f);
  EXPECT_EQ(o->transform().localScale(), Vec3(1.0f));
  EXPECT_GT(hi, 1.1f);
  EXPECT_LT(lo, 0.95f);  // full elasticity swings past the start
  EXPECT_LE(hi, 1.2f + 1e-5f);
}

// ---- Capacity --------------------------------------------------------------------------

TEST_F(TweenTest, CapacityGrowsWithALogLineAndKeepsRunningTweens) {
  // Leaves room for two tweens, so the third one created in the loop forces growth.
  tweens->setCapacity(2, 1);
  std::vector<float> values(6, 0.0f);
  std::vector<TweenHandle> handles;
  for (size_t i = 0; i < values.size(); ++i) {
    // The index is captured by value since each setter needs its own element; the vector is sized
    // up front, so its elements don't move.
    handles.push_back(tweens->to<float>([&values, i] { return values[i]; },
                                        [&values, i](float v) { values[i] = v; },
                                        static_cast<float>(i + 1), 0.5f));
    if (i == 1) play(0.25f);  // the first two are mid-flight when the room grows
  }
  EXPECT_TRUE(Log::get().contains("capacity raised"));
  EXPECT_GE(tweens->tweenCapacity(), 6);
  EXPECT_EQ(tweens->activeTweens(), 6);
  // Long enough for the four later tweens to run their full 0.5 s; the first two, already halfway,
  // end sooner. Handles issued before the growth must still refer to the right tweens.
  play(0.5f);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], static_cast<float>(i + 1));
  for (auto& h : handles) EXPECT_FALSE(h.active());
  EXPECT_EQ(tweens->activeTweens(), 0);
}

}  // namespace
}  // namespace eng::test
