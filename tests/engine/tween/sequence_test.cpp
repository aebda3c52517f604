/*
 * Tests how sequences place tweens, gaps and callbacks on one timeline and drive them through
 * loops, kills, nesting and lost targets. Most tests build child tweens with noted(), which logs
 * the world time at which a child starts, then advance time with play() and compare values,
 * handles and the log. Once placed, a child follows its sequence's clock, loops and kill instead
 * of its own. Expected labels such as a@5 for an item at time 0 reflect frames of 0.05 s: an item
 * starts in the first frame that reaches it.
 */
#include <string>
#include <vector>

#include "tests/engine/tween/tween_fixture.h"

namespace eng::test {
namespace {

class SequenceTest : public TweenTest {
 protected:
  /// A linear tween of `v` to `end` that notes the world time it started at.
  TweenHandle noted(float& v, float end, float seconds, const char* name) {
    // The tween holds v by reference, so the variable must outlive it; tests declare theirs before
    // building the sequence.
    return tweens->to<float>([&v] { return v; }, [&v](float x) { v = x; }, end, seconds)
        .setEase(Ease::Linear)
        .onStart([this, name] { events.push_back(name + at()); });
  }
  std::string at() const {
    std::string s = "@";
    // Time in hundredths of a second. Adding 0.5 rounds to the nearest, so a summed time slightly
    // below 0.25 still reads @25.
    s += std::to_string(static_cast<int>(world.time().time * 100.0 + 0.5));
    return s;
  }
  std::vector<std::string> events;
};

TEST_F(SequenceTest, AppendJoinAndInsertPlaceItemsOnOneTimeline) {
  float a = 0, b = 0, c = 0, d = 0;
  bool done = false;
  auto s = tweens->sequence()
               .append(noted(a, 1, 0.5f, "a"))         // 0.0 .. 0.5
               .join(noted(b, 1, 1.0f, "b"))           // 0.0 .. 1.0
               .append(noted(c, 1, 0.5f, "c"))         // 1.0 .. 1.5
               .insert(0.25f, noted(d, 1, 0.5f, "d"))  // 0.25 .. 0.75
               .onComplete([&] { done = true; });
  // At 0.5 s a has just ended, b is halfway, d has run 0.25 of its 0.5 s, and c waits for b, the
  // longer of the joined pair.
  play(0.5f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  EXPECT_NEAR(d, 0.5f, 1e-3f);
  EXPECT_EQ(c, 0.0f);
  // Now at 1.25 s, 0.25 s into c.
  play(0.75f);
  EXPECT_NEAR(c, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(s.duration(), 1.5f);
  EXPECT_TRUE(s.active());
  play(0.25f);
  EXPECT_TRUE(done);
  EXPECT_FALSE(s.active());
  EXPECT_EQ(c, 1.0f);
  // Each item starts in the first frame at or after its place.
  EXPECT_EQ(events, (std::vector<std::string>{"a@5", "b@5", "d@25", "c@100"}));
}

TEST_F(SequenceTest, IntervalsAndCallbacksRunAtTheirPlaces) {
  float a = 0;
  // The appended items fill 0 to 0.5 s: gap to 0.2, then a. Inserted callbacks take absolute times
  // and do not move the append point, so they run first and in the middle although added last.
  // Items sharing the place 0.2 run in the order they were added.
  auto s = tweens->sequence()
               .appendInterval(0.2f)
               .appendCallback([&] { events.push_back("after-gap" + at()); })
               .append(noted(a, 1, 0.3f, "a"))
               .appendCallback([&] { events.push_back("end" + at()); })
               .insertCallback(0.0f, [&] { events.push_back("first" + at()); })
               .insertCallback(0.35f, [&] { events.push_back("mid" + at()); });
  play(1.0f);
  EXPECT_EQ(events,
            (std::vector<std::string>{"first@5", "after-gap@20", "a@20", "mid@35", "end@50"}));
  EXPECT_FALSE(s.active());
}

TEST_F(SequenceTest, LaterTweenStartsFromWhereTheEarlierOneLeftTheValue) {
  Object* piece = world.createObject("piece");
  auto s =
      tweens->sequence()
          .append(tweens->moveLocal(piece->transform(), Vec3(0, 2, 0), 0.3f))
          .append(tweens->moveLocal(piece->transform(), Vec3(4, 2, 0), 0.4f).setEase(Ease::Linear));
  play(0.5f);  // 0.2 into the second move
  // The second move reads its start when it begins, not when it is built: from (0, 2, 0), 0.2 of
  // 0.4 s gives x = 2 with y already at 2.
  EXPECT_NEAR(piece->transform().localPosition().x, 2.0f, 1e-3f);
  EXPECT_NEAR(piece->transform().localPosition().y, 2.0f, 1e-3f);
  play(0.2f);
  EXPECT_EQ(piece->transform().localPosition(), Vec3(4, 2, 0));
  EXPECT_FALSE(s.active());
}

TEST_F(SequenceTest, RestartLoopsRewindChildrenAndRepeatCallbacks) {
  float v = 0;
  int calls = 0;
  auto s = tweens->sequence()
               .append(noted(v, 1, 0.5f, "up"))
               .append(noted(v, 3, 0.5f, "more"))
               .appendCallback([&] { ++calls; })
               .setLoops(2);
  // The second tween runs from 1 to 3 and is 0.45 of 0.5 s along: 1 + 2 * 0.9 = 2.8. The callback
  // at 1.0 s has not been reached.
  play(0.95f);
  EXPECT_NEAR(v, 2.8f, 1e-3f);
  EXPECT_EQ(calls, 0);
  play(0.05f);  // the second loop starts in the frame the first one ends
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(v, 0.0f, 1e-3f);
  play(0.25f);
  EXPECT_NEAR(v, 0.5f, 1e-3f);  // rewound to the first tween's start
  play(0.75f);
  EXPECT_FLOAT_EQ(v, 3.0f);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(s.active());
  EXPECT_EQ(events.size(), 2u);  // each child starts once; loops replay captured values
}

TEST_F(SequenceTest, InfiniteYoyoSequencePlaysBackwardsAndForwards) {
  float v = 0;
  auto s = tweens->sequence()
               .append(noted(v, 1, 0.5f, "a"))
               .append(noted(v, 2, 0.5f, "b"))
               .setLoops(-1, LoopType::Yoyo);
  // One pass lasts 1 s, so 1.25 s is 0.25 s into the way back, at place 0.75: b is halfway between
  // 1 and 2.
  play(1.25f);
  EXPECT_NEAR(v, 1.5f, 1e-3f);
  play(0.5f);
  EXPECT_NEAR(v, 0.5f, 1e-3f);
  // From 1.75 to 2.25 s the sequence turns at the start, so place 0.25 and value 0.5 come up
  // twice, first going back and then forwards.
  play(0.5f);
  EXPECT_NEAR(v, 0.5f, 1e-3f);  // forwards again
  play(10.0f);
  EXPECT_TRUE(s.active());
}

TEST_F(SequenceTest, ZeroLengthJoinedTweensCompleteInTheFirstPass) {
  Object* parent = world.createObject("ref");
  Object* piece = world.createObject("piece", parent);
  piece->transform().setLocalPosition(Vec3(3, 3, 3));
  piece->transform().setLocalEulerAngles(Vec3(0, 0, 45));
  bool done = false;
  tweens->sequence()
      .join(tweens->moveLocal(piece->transform(), Vec3(0.0f), 0.0f))
      .join(tweens->rotateLocal(piece->transform(), Vec3(0.0f), 0.0f))
      .onComplete([&] { done = true; });
  // The whole sequence has no length, so a single frame must apply both end values and report
  // completion.
  world.step(kDt);
  EXPECT_TRUE(done);
  EXPECT_EQ(piece->transform().localPosition(), Vec3(0.0f));
  EXPECT_NEAR(glm::length(piece->transform().localEulerAngles()), 0.0f, 1e-3f);
}

TEST_F(SequenceTest, IdKillStopsTheSequenceAndItsChildren) {
  float v = 0;
  auto child = noted(v, 1, 1.0f, "a");
  bool done = false;
  auto s = tweens->sequence().append(child).setId("swing").onComplete([&] { done = true; });
  child.setId("inner");
  play(0.5f);
  EXPECT_TRUE(tweens->isTweening("swing"));
  EXPECT_FALSE(tweens->isTweening("inner"));  // ids inside a sequence are not looked up
  EXPECT_EQ(tweens->activeSequences(), 1);
  // The count covers the sequence alone; its child ends with it but is not counted. Without the
  // complete flag, values stay where they are and onComplete does not run.
  EXPECT_EQ(tweens->kill("swing"), 1);
  EXPECT_FALSE(s.active());
  EXPECT_FALSE(child.active());
  const float frozen = v;
  play(1.0f);
  EXPECT_EQ(v, frozen);
  EXPECT_FALSE(done);
  EXPECT_EQ(tweens->activeTweens(), 0);
  EXPECT_EQ(tweens->activeSequences(), 0);
}

TEST_F(SequenceTest, KillWithCompleteFinishesEveryChild) {
  float a = 0, b = 0;
  int completes = 0;
  auto s = tweens->sequence()
               .append(noted(a, 1, 1.0f, "a").onComplete([&] { ++completes; }))
               .append(noted(b, 2, 1.0f, "b").onComplete([&] { ++completes; }))
               .onComplete([&] { ++completes; });
  play(0.5f);
  // At 0.5 s b has not even started, yet completing takes it to its end value too. The three calls
  // are the two children and the sequence itself.
  s.kill(true);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(completes, 3);
}

TEST_F(SequenceTest, UnscaledSequenceDrivesItsChildrenOnRealTime) {
  float v = 0, w = 0;
  tweens->sequence().append(noted(v, 1, 1.0f, "a")).setUnscaled();
  tweens->sequence().append(noted(w, 1, 1.0f, "b").setUnscaled());  // child flag ignored
  world.time().timeScale = 0.1f;
  // Half a second of real time is 0.05 s of scaled time, so w moves a tenth as far as v.
  play(0.5f);
  EXPECT_NEAR(v, 0.5f, 1e-3f);
  EXPECT_NEAR(w, 0.05f, 1e-3f);
}

TEST_F(SequenceTest, PlacingIsRefusedWhenItWouldBreakOwnership) {
  float v = 0, alone = 0, late = 0;
  auto placed = noted(v, 1, 0.5f, "a");
  auto s1 = tweens->sequence().append(placed);
  auto s2 = tweens->sequence().append(placed);  // already in s1
  auto plain = noted(alone, 1, 0.5f, "b");
  plain.append(noted(alone, 2, 0.5f, "c"));  // not a sequence
  s1.append(s1);                             // into itself
  play(0.1f);
  auto refused = noted(late, 3, 0.5f, "late");
  s1.append(refused);  // s1 has started
  EXPECT_TRUE(Log::get().contains("already placed"));
  EXPECT_TRUE(Log::get().contains("not a sequence"));
  EXPECT_TRUE(Log::get().contains("has started"));
  // Still the length of the first tween, so the refused appends left nothing on the timeline.
  EXPECT_FLOAT_EQ(s1.duration(), 0.5f);
  play(1.0f);
  EXPECT_FALSE(s1.active());
  EXPECT_FALSE(s2.active());
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_FLOAT_EQ(late, 3.0f);  // a refused tween plays on its own
}

TEST_F(SequenceTest, NestedSequencePlaysInsideItsParent) {
  float a = 0, b = 0;
  auto inner = tweens->sequence().appendInterval(0.2f).append(noted(b, 1, 0.2f, "b"));
  tweens->sequence().append(noted(a, 1, 0.2f, "a")).append(inner);
  play(1.0f);
  // The inner sequence begins at 0.2 s, after a, and its own gap of 0.2 s comes on top, so b
  // starts at 0.4 s.
  EXPECT_EQ(events, (std::vector<std::string>{"a@5", "b@40"}));
  EXPECT_EQ(b, 1.0f);
}

TEST_F(SequenceTest, DestroyedChildTargetDropsOnlyThatChild) {
  Object* o = world.createObject("gone");
  float v = 0;
  bool done = false;
  auto child = tweens->moveX(o->transform(), 5.0f, 1.0f);
  tweens->sequence().join(child).join(noted(v, 1, 1.0f, "v")).onComplete([&] { done = true; });
  play(0.25f);
  // Destroyed a quarter of the way through the move. The sequence must keep its timeline, finish v
  // and still report completion.
  world.destroy(o);
  play(1.0f);
  EXPECT_FALSE(child.active());
  EXPECT_TRUE(done);
  EXPECT_EQ(v, 1.0f);
}

}  // namespace
}  // namespace eng::test
