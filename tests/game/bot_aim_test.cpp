// The bot's aim: the push it plans, flown as a thrown stone flies, passes through the
// target, from rest and from the air, on the way up or coming down; a target out of a
// fling's reach is said to be so, and the strongest fling is the best try.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bot/fling_aim.h"

namespace {

constexpr float kGravity = 9.81f;
constexpr float kForce = 100.0f;  // the characters' impulse per unit of drag
constexpr float kMaxDrag = 6.0f;

// The nearest the centre of mass comes to `target` when the fling's speed is added to the
// speed it keeps, and whether it is then going down.
struct Pass {
  float miss = 1e9f;
  bool falling = false;
};

Pass fly(const bot::BodyState& body, const bot::FlingAim::Fling& f, eng::Vec3 target) {
  // The push the game gives for that drag: the impulse over the body's mass.
  const eng::Vec3 v0 = body.kept + f.dir * (f.dragLength * kForce / body.mass);
  Pass best;
  for (int i = 0; i <= 3000; ++i) {
    const float t = static_cast<float>(i) * 0.001f;
    const eng::Vec3 p = body.centre + v0 * t - eng::Vec3(0.0f, 0.5f * kGravity * t * t, 0.0f);
    const float miss = glm::length(p - target);
    if (miss < best.miss) best = {miss, v0.y - kGravity * t < 0.0f};
  }
  return best;
}

bot::BodyState standing(eng::Vec3 at) {
  bot::BodyState b;
  b.centre = at;
  b.mass = 65.0f;
  return b;
}

TEST(BotAim, TheFlightPassesThroughTheTarget) {
  bot::FlingAim aim(kMaxDrag, kGravity);
  aim.setForce(kForce);
  struct Case {
    const char* what;
    bot::BodyState body;
    eng::Vec3 target;
    bool fromAbove;
  };
  bot::BodyState flying = standing({2.0f, 6.0f, 0.0f});
  flying.kept = {1.5f, -0.5f, 0.0f};  // the pieces going on past the spine
  const Case cases[] = {
      {"up and left", standing({0.0f, -0.9f, 0.0f}), {-1.2f, 1.2f, 0.0f}, false},
      {"far right, low", standing({-3.0f, -1.0f, 0.0f}), {3.0f, -0.5f, 0.0f}, false},
      {"straight above", standing({1.0f, -1.0f, 0.0f}), {1.0f, 2.5f, 0.0f}, false},
      {"below, across the room", standing({-2.5f, 5.0f, 0.0f}), {2.5f, 1.0f, 0.0f}, false},
      {"onto a ledge from above", standing({0.0f, -0.9f, 0.0f}), {-2.6f, 2.2f, 0.0f}, true},
      {"from the air, against its drift", flying, {1.0f, 7.5f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bot::FlingAim::Fling f = aim.through(c.body, c.target, 0.4f, c.fromAbove);
    ASSERT_TRUE(f.reaches);
    EXPECT_NEAR(glm::length(f.dir), 1.0f, 1e-4f);
    EXPECT_EQ(f.dir.z, 0.0f) << "the fling stays in the play plane";
    const Pass p = fly(c.body, f, c.target);
    EXPECT_LT(p.miss, 0.05f);
    if (c.fromAbove) {
      EXPECT_TRUE(p.falling) << "a ledge is met coming down";
    }
  }
}

TEST(BotAim, OutOfReachIsSaidAndTheStrongestFlingIsTried) {
  bot::FlingAim aim(kMaxDrag, kGravity);
  aim.setForce(kForce);
  // The strongest fling lifts a 65 kg body about 4.3 m: 6 m above is out of reach.
  const bot::BodyState body = standing({0.0f, -1.0f, 0.0f});
  const eng::Vec3 high(0.5f, 5.0f, 0.0f);
  EXPECT_FALSE(aim.canReach(body, high, 0.4f));
  const bot::FlingAim::Fling f = aim.through(body, high, 0.4f);
  EXPECT_FALSE(f.reaches);
  EXPECT_FLOAT_EQ(f.dragLength, kMaxDrag);
  EXPECT_GT(f.dir.y, 0.9f) << "mostly up, toward it";
  // A lighter body is thrown higher by the same drag.
  bot::BodyState light = body;
  light.mass = 40.0f;
  EXPECT_TRUE(aim.canReach(light, high, 0.4f));
}

TEST(BotAim, LearnsWhatTheBodyTakesOfAFling) {
  bot::FlingAim aim(kMaxDrag, kGravity);
  aim.setForce(kForce);
  const bot::BodyState body = standing({0.0f, -1.0f, 0.0f});
  const eng::Vec3 target(1.0f, 0.5f, 0.0f);
  const bot::FlingAim::Fling first = aim.through(body, target, 0.4f);
  ASSERT_TRUE(first.reaches);
  // Each fling gives the body only 80 % of the planned push (a limp body on the floor
  // loses some to it): the aim learns that and drags longer for the same flight.
  for (int i = 0; i < 8; ++i) {
    const bot::FlingAim::Fling f = aim.through(body, target, 0.4f);
    aim.flung(f);
    bot::BodyState after = body;
    const float dt = 2.0f / 60.0f;
    after.velocity = f.push * (0.8f / aim.gain()) - eng::Vec3(0.0f, kGravity * dt, 0.0f);
    aim.observe(after, dt);
  }
  EXPECT_NEAR(aim.gain(), 0.8f, 0.03f);
  const bot::FlingAim::Fling later = aim.through(body, target, 0.4f);
  EXPECT_NEAR(later.dragLength, first.dragLength / 0.8f, 0.1f);
}

}  // namespace
