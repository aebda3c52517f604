// The limp character at rest falls asleep (its physics stops costing a step), and
// wakes when something touches it: a box dropped on it, a fling, a wall moved into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/ragdoll_fixture.h"

namespace game::test {
namespace {

// Bullet's resting speeds for our bodies (m/s and rad/s) and its two seconds of rest
// before a sleep; a little over that is allowed for the physics steps between frames.
constexpr float kRestSpeed = 0.3f;
constexpr float kSleepAfterRest = 2.2f;

class RagdollSleep : public RagdollRoom {
 public:
  std::vector<eng::Rigidbody*> bodies() const {
    std::vector<eng::Rigidbody*> out;
    for (auto& j : player->configureJoints)
      if (auto* rb = j->object().getComponent<eng::Rigidbody>()) out.push_back(rb);
    return out;
  }
  int asleep() const {
    int n = 0;
    for (auto* rb : bodies()) n += rb->isSleeping() ? 1 : 0;
    return n;
  }
  bool still() const {
    for (auto* rb : bodies())
      if (glm::length(rb->velocity()) >= kRestSpeed ||
          glm::length(rb->angularVelocity()) >= kRestSpeed)
        return false;
    return true;
  }

  /// Lets the limp character settle: at most `limit` seconds, until every body is
  /// asleep. Fails when a body has been still for longer than a sleep takes and is
  /// still awake.
  void settle(float limit = 30.0f) {
    float stillFor = 0.0f;
    for (float t = 0.0f; t < limit && asleep() < 11; t += kFrame) {
      frame();
      stillFor = still() ? stillFor + kFrame : 0.0f;
      ASSERT_LT(stillFor, kSleepAfterRest)
          << asleep() << " of 11 bodies asleep after " << t << " s, still for " << stillFor << " s";
    }
    ASSERT_EQ(asleep(), 11) << "not at rest after " << limit << " s";
  }
};

// How the character comes to lie on the floor.
struct Landing {
  const char* name;
  eng::Vec2 drag;  // zero: made limp where it stands
};

class RagdollFallsAsleep : public RagdollSleep, public testing::WithParamInterface<Landing> {};

TEST_P(RagdollFallsAsleep, WithinTwoSecondsOfComingToRestAndStaysAsleep) {
  build();
  run(0.3f);
  if (GetParam().drag == eng::Vec2(0.0f))
    player->setPuppetState(eng::PuppetMaster::kDead);
  else
    drag(GetParam().drag);
  settle();
  const eng::Vec3 rest = player->spine->transform().position();
  // The limp drive and the pull to the play plane act every step; neither wakes it.
  run(3.0f);
  EXPECT_EQ(asleep(), 11);
  EXPECT_EQ(player->spine->transform().position(), rest);
}

INSTANTIATE_TEST_SUITE_P(Landings, RagdollFallsAsleep,
                         testing::Values(Landing{"collapsed", {0.0f, 0.0f}},
                                         Landing{"pushed_right", {1.5f, 0.0f}},
                                         Landing{"pushed_left", {-1.5f, 0.0f}},
                                         Landing{"tossed_up", {0.0f, 2.0f}}),
                         [](const auto& p) { return std::string(p.param.name); });

// What touches the sleeping character, and what it must do to it.
struct Touch {
  const char* name;
  void (*act)(RagdollSleep&);
};

class RagdollWakes : public RagdollSleep, public testing::WithParamInterface<Touch> {};

TEST_P(RagdollWakes, WhenTouched) {
  build();
  run(0.3f);
  drag({1.5f, 0.0f});
  settle();
  std::vector<eng::Vec3> rest;
  for (auto* rb : bodies()) rest.push_back(rb->transform().position());
  GetParam().act(*this);
  run(0.5f);
  EXPECT_LT(asleep(), 11);
  // Awake for real: it gave way to what touched it.
  float moved = 0.0f;
  for (size_t i = 0; i < rest.size(); ++i)
    moved = std::max(moved, glm::distance(rest[i], bodies()[i]->transform().position()));
  EXPECT_GT(moved, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, RagdollWakes,
    testing::Values(
        Touch{"box_dropped_on_it",
              [](RagdollSleep& room) {
                eng::Object* box = room.world->createObject("box");
                box->transform().setPosition(room.player->spine->transform().position() +
                                             eng::Vec3(0.0f, 1.5f, 0.0f));
                box->addComponent<eng::BoxCollider>()->size = eng::Vec3(0.5f);
                box->addComponent<eng::Rigidbody>()->mass = 8.0f;
              }},
        Touch{"flung",
              [](RagdollSleep& room) {
                room.drag({-3.0f, 2.0f});
              }},
        Touch{
            "wall_moved_into_it",
            [](RagdollSleep& room) {
              const eng::Vec3 at = room.player->spine->transform().position();
              eng::Object* wall = room.wall("pusher", at + eng::Vec3(2.0f, 0.0f, 0.0f), {1, 3, 3});
              room.frame();
              // Moved by game code in steps, the way a crusher or a door moves.
              for (int i = 0; i < 15; ++i) {
                wall->transform().setPosition(wall->transform().position() -
                                              eng::Vec3(0.1f, 0.0f, 0.0f));
                room.frame();
              }
            }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game::test
