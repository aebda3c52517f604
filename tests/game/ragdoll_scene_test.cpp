// The character in the real game scene: flung across each kind of room, it stays
// inside and comes to rest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/Player.h"
#include "tests/game/game_fixture.h"

namespace {

// Shared room conventions: inner wall faces at x = +-4.5, the floor's top at -1.85.
constexpr float kWall = 4.5f;
constexpr float kFloor = -1.85f;
// How far a limb's centre may sink into a surface on a hard hit (see the fling tests).
constexpr float kSink = 0.15f;

struct SceneFling {
  int level;
  eng::Vec2 drag;  // world units
};

class RagdollScene : public GameFixture, public testing::WithParamInterface<SceneFling> {};

TEST_P(RagdollScene, FlungCharacterStaysInTheRoomAndComesToRest) {
  const SceneFling c = GetParam();
  prefs->setInt("level", c.level);
  openGame(10);
  game::gameManager* m = gm();
  ASSERT_NE(m, nullptr);
  game::Player* p = m->getPlayer();
  ASSERT_NE(p, nullptr);
  m->startGame();
  step(30);
  ASSERT_TRUE(m->gameStarted);
  ASSERT_EQ(p->puppet->state, eng::PuppetMaster::kAlive);

  eng::Camera* cam = eng::Camera::main(*world);
  ASSERT_NE(cam, nullptr);
  const eng::Vec3 at = p->transform().position();
  const eng::Vec2 from(cam->worldToScreenPoint(at));
  const eng::Vec2 to(cam->worldToScreenPoint(at + eng::Vec3(c.drag, 0.0f)));
  input->push({eng::InputEvent::Type::PointerDown, from, {}});
  step();
  input->push({eng::InputEvent::Type::PointerMove, to, {}});
  step();
  input->push({eng::InputEvent::Type::PointerUp, to, {}});
  step();
  ASSERT_EQ(p->puppet->state, eng::PuppetMaster::kDead)
      << "closed " << m->isUIClosed << " started " << m->gameStarted << " active "
      << p->isActiveAndEnabled() << " force " << p->dirForce.x << "," << p->dirForce.y << " from "
      << from.x << "," << from.y << " to " << to.x << "," << to.y << " at " << at.x << "," << at.y
      << "," << at.z << " down " << p->mouseDownPoint.x << "," << p->mouseDownPoint.y << " line "
      << p->lineRenderer->enabled();
  EXPECT_GT(glm::length(p->dirForce), 100.0f);

  const float ceiling = m->yBounds.x;
  std::string outside;
  for (int i = 0; i < 6 * 60 && outside.empty(); ++i) {
    step();
    for (auto& j : p->configureJoints) {
      const eng::Vec3 q = j->transform().position();
      if (std::abs(q.x) >= kWall + kSink || q.y <= kFloor - kSink || q.y >= ceiling + kSink)
        outside = j->object().name() + " at " + std::to_string(q.x) + ", " + std::to_string(q.y);
    }
  }
  EXPECT_EQ(outside, "");
  float fastest = 0.0f;
  for (auto& j : p->configureJoints)
    fastest =
        std::max(fastest, glm::length(j->object().getComponent<eng::Rigidbody>()->velocity()));
  EXPECT_LT(fastest, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Rooms, RagdollScene,
                         testing::Values(SceneFling{1, {4.0f, 4.0f}}, SceneFling{2, {-4.0f, 2.0f}},
                                         SceneFling{3, {0.0f, 9.0f}}, SceneFling{5, {3.5f, -2.0f}},
                                         SceneFling{8, {-3.0f, 6.0f}},
                                         SceneFling{10, {4.0f, 0.5f}}));

}  // namespace
