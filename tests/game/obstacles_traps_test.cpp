// The two traps on their real templates: a ball dropped on the plate fires each once.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tween.h"
#include "game/level_objects/FireTrapObstacle.h"
#include "game/level_objects/NailTrapObstacle.h"
#include "tests/game/game_fixture.h"

namespace {

// These tests put each trap's real template on a floor, drop a ball on it and step the world until
// the trap's own collider goes off, which is the sign that the touch was taken. From there they
// check the lasting effect: nails that rise through a tween and stay raised, or a fire object that
// becomes active and stays so.
class Traps : public GameFixture {
 protected:
  // The floor box is 1 high and centred at y = -0.5, so its top lies at y = 0. Content errors fail
  // the test without stopping it; the root may still be null, so callers assert on it first.
  eng::Object* build(const std::string& path) {
    eng::ContentErrors errors;
    eng::Object* floor = world->createObject("floor");
    floor->transform().setPosition({0.0f, -0.5f, 0.0f});
    floor->addComponent<eng::BoxCollider>()->size = {10.0f, 1.0f, 4.0f};
    eng::Object* root = content->instantiate(path, *world, nullptr, &errors);
    for (const eng::ContentError& e : errors) ADD_FAILURE() << e.toString();
    return root;
  }
  eng::Rigidbody* dropBall(float x) {
    eng::Object* ball = world->createObject("ball");
    ball->transform().setPosition({x, 1.5f, 0.0f});
    ball->addComponent<eng::SphereCollider>()->radius = 0.2f;
    return ball->addComponent<eng::Rigidbody>();
  }
};

TEST_F(Traps, NailTrapShootsItsPlateUpOnceAndStaysUp) {
  eng::Object* root = build("Obstacles/NailTrap");
  ASSERT_NE(root, nullptr);
  auto* trap = root->getComponent<game::NailTrapObstacle>();
  ASSERT_NE(trap, nullptr);
  ASSERT_TRUE(trap->nailTrapCollider && trap->trap);
  eng::Transform& nails = trap->trap->transform();
  const float rest = nails.localPosition().y;
  // Guards the later height checks: had the plate started at the raised height, they would pass
  // without any movement.
  ASSERT_LT(rest, game::NailTrapObstacle::kRaisedY);

  dropBall(0.3f);
  int frames = 0;
  while (trap->nailTrapCollider->enabled() && frames < 120) {
    step();
    ++frames;
  }
  ASSERT_FALSE(trap->nailTrapCollider->enabled()) << "the ball never touched the plate";
  EXPECT_TRUE(tweens->isTweening(trap->tweenId()));
  EXPECT_EQ(trap->tweenId(), "trapId" + root->name());

  // A second touch while the plate rises starts nothing: the collider a touch would
  // switch off stays on.
  trap->nailTrapCollider->setEnabled(true);
  trap->onCollisionEnter(eng::Collision{});
  EXPECT_TRUE(trap->nailTrapCollider->enabled());
  // Back to the state the first touch left, so the last check shows that nothing switches the
  // collider on again.
  trap->nailTrapCollider->setEnabled(false);

  step(8);  // 0.1 s and a little
  EXPECT_FALSE(tweens->isTweening(trap->tweenId()));
  EXPECT_FLOAT_EQ(nails.localPosition().y, game::NailTrapObstacle::kRaisedY);
  // The raised nails hold the ball up above the housing.
  step(60);
  EXPECT_FLOAT_EQ(nails.localPosition().y, game::NailTrapObstacle::kRaisedY);
  EXPECT_FALSE(trap->nailTrapCollider->enabled());
}

TEST_F(Traps, FireTrapLightsItsFireForGoodOnTheFirstTouch) {
  eng::Object* root = build("Obstacles/FireTrap");
  ASSERT_NE(root, nullptr);
  auto* trap = root->getComponent<game::FireTrapObstacle>();
  ASSERT_NE(trap, nullptr);
  ASSERT_TRUE(trap->fireTrapCollider && trap->fireTrap);
  EXPECT_FALSE(trap->fireTrap->activeSelf());
  dropBall(-0.4f);
  // The loop ends at the touch or after 120 frames, so a missed plate fails the next check instead
  // of hanging.
  for (int i = 0; i < 120 && trap->fireTrapCollider->enabled(); ++i) step();
  EXPECT_FALSE(trap->fireTrapCollider->enabled());
  EXPECT_TRUE(trap->fireTrap->activeSelf());
  step(300);
  EXPECT_TRUE(trap->fireTrap->activeSelf());
}

}  // namespace
