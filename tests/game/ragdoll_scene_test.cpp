// The character in the real game scene: flung across each kind of room, it stays
// inside and comes to rest.
#include <gtest/gtest.h>

#include <algorithm>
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

enum class Kind { Normal, Bonus, BonusHit, Boss, Multiplier };

struct SceneFling {
  int level;
  eng::Vec2 drag;  // world units
  Kind kind = Kind::Normal;
};

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Normal:
      return "normal";
    case Kind::Bonus:
      return "bonus";
    case Kind::BonusHit:
      return "bonus-hit";
    case Kind::Boss:
      return "boss";
    case Kind::Multiplier:
      return "multiplier";
  }
  return "?";
}

class RagdollScene : public GameFixture, public testing::WithParamInterface<SceneFling> {};

TEST_P(RagdollScene, FlungCharacterStaysInTheRoomAndComesToRest) {
  const SceneFling c = GetParam();
  prefs->setInt("level", c.level);
  // Fresh saved data makes level 6 a bonus level and 11 a boss level; the boss table's
  // second entry is a multiplier level; the bonus-hit flag carries into the load.
  if (c.kind == Kind::Boss || c.kind == Kind::Multiplier) prefs->setInt("_isMasterLevelBOSS", 1);
  if (c.kind == Kind::Multiplier) prefs->setInt("bossLevelIndex", 1);
  if (c.kind == Kind::BonusHit) state().isBonusHitLevel = true;
  if (c.kind == Kind::Normal) prefs->setInt("lastBonusPlayed", c.level);  // 6, 11: normal
  openGame(10);
  game::gameManager* m = gm();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(state().isBonusLevel, c.kind == Kind::Bonus || c.kind == Kind::BonusHit)
      << kindName(c.kind);
  ASSERT_EQ(state().isBonusHitLevel, c.kind == Kind::BonusHit);
  ASSERT_EQ(state().isBossLevel, c.kind == Kind::Boss);
  ASSERT_EQ(state().isMultiplierLevel, c.kind == Kind::Multiplier);
  if (c.kind != Kind::Normal) step(180);  // the special-level banner hides itself first
  // The room itself is under test: its obstacles (some of them moving) are switched off,
  // so coming to rest means the room and the ragdoll settle, not that a saw stops.
  ASSERT_TRUE(m->spawnedLevel);
  if (eng::Object* hazards = m->spawnedLevel->find("obstacles")) hazards->setActive(false);
  game::Player* p = m->getPlayer();
  ASSERT_NE(p, nullptr);
  m->startGame();
  step(30);
  ASSERT_TRUE(state().gameStarted);
  // On a bonus-hit level it hangs limp from the hanger's hinge.
  ASSERT_EQ(p->puppet->state,
            c.kind == Kind::BonusHit ? eng::PuppetMaster::kDead : eng::PuppetMaster::kAlive);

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
      << "closed " << m->isUIClosed() << " started " << state().gameStarted << " active "
      << p->isActiveAndEnabled() << " force " << p->dirForce.x << "," << p->dirForce.y << " from "
      << from.x << "," << from.y << " to " << to.x << "," << to.y << " at " << at.x << "," << at.y
      << "," << at.z << " down " << p->mouseDownPoint.x << "," << p->mouseDownPoint.y << " line "
      << p->lineRenderer->enabled();
  EXPECT_GT(glm::length(p->dirForce), 100.0f);

  // Within ten seconds it must come to rest (half a second with every part slower than
  // 0.3 m/s), and never leave the room on the way.
  const float ceiling = state().yBounds.x;
  std::string outside;
  int restFrames = 0;
  int frames = 0;
  float fastest = 0.0f;
  for (; frames < 10 * 60 && outside.empty() && restFrames < 30; ++frames) {
    step();
    fastest = 0.0f;
    for (auto& j : p->configureJoints) {
      const eng::Vec3 q = j->transform().position();
      if (std::abs(q.x) >= kWall + kSink || q.y <= kFloor - kSink || q.y >= ceiling + kSink)
        outside = j->object().name() + " at " + std::to_string(q.x) + ", " + std::to_string(q.y);
      fastest =
          std::max(fastest, glm::length(j->object().getComponent<eng::Rigidbody>()->velocity()));
    }
    restFrames = fastest < 0.3f ? restFrames + 1 : 0;
  }
  EXPECT_EQ(outside, "");
  EXPECT_GE(restFrames, 30) << "still moving at " << fastest << " m/s after 10 s";
  // Seconds from the release until the half second of rest began, kept in the XML report.
  RecordProperty("secondsToRest", std::to_string((frames - restFrames) * kFrame));
}

// Every normal room, and one level of each special kind.
INSTANTIATE_TEST_SUITE_P(Rooms, RagdollScene,
                         testing::Values(SceneFling{1, {4.0f, 4.0f}}, SceneFling{2, {-4.0f, 2.0f}},
                                         SceneFling{3, {0.0f, 9.0f}}, SceneFling{4, {-3.5f, 3.0f}},
                                         SceneFling{5, {3.5f, -2.0f}}, SceneFling{6, {2.0f, 6.0f}},
                                         SceneFling{7, {-4.0f, 5.0f}}, SceneFling{8, {-3.0f, 6.0f}},
                                         SceneFling{9, {4.5f, 3.0f}}, SceneFling{10, {4.0f, 0.5f}},
                                         SceneFling{11, {-2.0f, 8.0f}},
                                         SceneFling{6, {3.0f, 4.0f}, Kind::Bonus},
                                         SceneFling{6, {-3.0f, 4.0f}, Kind::BonusHit},
                                         SceneFling{11, {3.0f, 5.0f}, Kind::Boss},
                                         SceneFling{11, {-3.0f, 3.0f}, Kind::Multiplier}),
                         [](const testing::TestParamInfo<SceneFling>& p) {
                           std::string name = std::string(kindName(p.param.kind)) + "_" +
                                              std::to_string(p.param.level);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
