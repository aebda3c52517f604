// In the real rooms, a flung character and the pieces its broken bones shed come to
// rest and fall asleep soon after (their physics stops costing a step), and wake when
// something touches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "tests/game/game_fixture.h"

namespace {

// Still to the eye: no body has moved more than this over the last kStillWindow.
constexpr float kStillMetres = 0.01f;
constexpr float kStillDegrees = 2.0f;
constexpr float kStillWindow = 0.5f;
// Asleep at most this long after coming to rest.
constexpr float kSleepWithin = 3.0f;

class RestInRooms : public GameFixture {
 protected:
  // The character's bodies and its loose pieces.
  std::vector<eng::Rigidbody*> bodies() const {
    std::vector<eng::Rigidbody*> out;
    for (auto& j : player()->configureJoints)
      if (j)
        if (auto* rb = j->object().getComponent<eng::Rigidbody>(); rb && rb->enabled())
          out.push_back(rb);
    for (auto& piece : player()->loosePieces)
      if (piece && piece->enabled()) out.push_back(piece.get());
    return out;
  }
  bool allAsleep() const {
    for (eng::Rigidbody* rb : bodies())
      if (!rb->isSleeping()) return false;
    return true;
  }

  // Opens `level`, breaks `bones` (loose pieces fall out), flings the character and
  // runs until it is asleep or `limit` seconds have passed. Fails when it has been
  // still to the eye for longer than kSleepWithin and is still awake.
  void flingAndSettle(int level, int bones, eng::Vec2 drag, float limit = 40.0f) {
    makeWorld();
    eng::Random::shared().seed(4242);
    prefs->setInt("level", level);
    openGame(5);
    gm()->startGame();
    step(30);
    if (bones > 0) player()->DisableBonesByLength(bones, "");
    fling(drag);
    struct Pose {
      eng::Vec3 p;
      eng::Quat q;
    };
    std::vector<std::vector<Pose>> history;  // one entry per frame
    const int window = static_cast<int>(kStillWindow / kFrame);
    float stillSince = -1.0f;
    for (float t = 0.0f; t < limit; t += kFrame) {
      step();
      const std::vector<eng::Rigidbody*> now = bodies();
      std::vector<Pose> poses;
      for (eng::Rigidbody* rb : now) poses.push_back({rb->position(), rb->rotation()});
      history.push_back(poses);
      if (allAsleep()) return;
      bool still = history.size() > static_cast<size_t>(window);
      if (still) {
        const std::vector<Pose>& then = history[history.size() - 1 - window];
        still = then.size() == poses.size();
        for (size_t i = 0; still && i < poses.size(); ++i)
          still = glm::distance(then[i].p, poses[i].p) < kStillMetres &&
                  glm::degrees(glm::angle(then[i].q * glm::inverse(poses[i].q))) < kStillDegrees;
      }
      if (!still) {
        stillSince = -1.0f;
        continue;
      }
      if (stillSince < 0.0f) stillSince = t - kStillWindow;
      ASSERT_LT(t - stillSince, kSleepWithin)
          << "level " << level << ": still since " << stillSince << " s, awake at " << t << " s";
    }
    FAIL() << "level " << level << ": not at rest after " << limit << " s";
  }
};

struct Room {
  int level;
  int bones;  // broken before the fling: the loose pieces lie beside it
  eng::Vec2 drag;
};

class RestsInRoom : public RestInRooms, public testing::WithParamInterface<Room> {};

TEST_P(RestsInRoom, AsleepWithinSecondsOfComingToRest) {
  flingAndSettle(GetParam().level, GetParam().bones, GetParam().drag);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RestsInRoom,
                         testing::Values(Room{5, 0, {3.5f, 1.0f}}, Room{3, 4, {-2.0f, 3.0f}},
                                         Room{9, 3, {-2.5f, 4.0f}}, Room{5, 3, {-1.5f, 5.0f}},
                                         Room{12, 5, {1.5f, 5.0f}}),
                         [](const auto& p) {
                           return "level" + std::to_string(p.param.level) + "_" +
                                  std::to_string(p.param.bones) + "broken";
                         });

TEST_F(RestInRooms, AsleepItWakesWhenAPieceLandsOnItOrItIsFlung) {
  flingAndSettle(5, 3, {-1.5f, 5.0f});
  ASSERT_TRUE(allAsleep());
  // Something dropped onto the resting spine wakes it and what it rests against.
  eng::Object* box = world->createObject("box");
  box->transform().setPosition(player()->spine->transform().position() + eng::Vec3(0, 1.2f, 0));
  box->addComponent<eng::BoxCollider>()->size = eng::Vec3(0.4f);
  box->addComponent<eng::Rigidbody>()->mass = 6.0f;
  step(40);
  EXPECT_FALSE(allAsleep());
  // Asleep again, then a fling moves it at once.
  for (int i = 0; i < 600 && !allAsleep(); ++i) step();
  ASSERT_TRUE(allAsleep());
  const eng::Vec3 before = player()->spine->transform().position();
  fling({-2.0f, 4.0f});
  step(10);
  EXPECT_FALSE(allAsleep());
  EXPECT_GT(glm::distance(player()->spine->transform().position(), before), 0.2f);
}

}  // namespace
