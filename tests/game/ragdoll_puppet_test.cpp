// The puppet inside the character: standing, going limp, idle poses, the speech bubble
// and standing up again on the floor.
#include <gtest/gtest.h>

#include <set>

#include "engine/puppet/puppet.h"
#include "engine/tween/tween.h"
#include "tests/game/ragdoll_fixture.h"

namespace game::test {
namespace {

// Drives the ragdoll's puppet between alive and dead, either by writing its state or by a drag,
// and checks what follows in the bodies, the animator and the speech bubble. Every test calls
// build() first, because the helpers here read the joints of the character it creates. Physics,
// poses and delayed calls advance only through frame() and run(), so most checks come after some
// simulated time. The flags in state() decide whether the bubble may show and whether
// WeakUpPuppet() acts.
class RagdollPuppet : public RagdollRoom {
 public:
  // Joints are picked by position in configureJoints: 0 is the hips, 5 the spine, 8 the head.
  // Reordering that list would silently change what these tests measure.
  eng::Object& bone(int i) const { return player->configureJoints[i]->object(); }
  float headY() const { return bone(8).transform().position().y; }
  // Cosine of the spine's tilt: 1 when upright, 0 when lying flat. The 0.9 limit used below allows
  // about 26 degrees.
  float spineUprightness() const { return glm::dot(bone(5).transform().up(), eng::Vec3(0, 1, 0)); }
};

TEST_F(RagdollPuppet, StandingCharacterStaysUprightAndInPlace) {
  build();
  ASSERT_TRUE(player->puppet);
  EXPECT_EQ(player->puppet->state, eng::PuppetMaster::kAlive);
  const eng::Vec3 hips = bone(0).transform().position();
  // Both start at values the first frame can only lower or match, so they end as the worst moment
  // of the ten seconds, not just the last pose.
  float lowestHead = 1e9f, leastUpright = 1.0f;
  for (int f = 0; f < 10 * 60; ++f) {
    frame();
    lowestHead = std::min(lowestHead, headY());
    leastUpright = std::min(leastUpright, spineUprightness());
  }
  // The head's bone sits 1.52 above the feet.
  EXPECT_GT(lowestHead, kFloorY + 1.4f);
  EXPECT_GT(leastUpright, 0.9f);
  const eng::Vec3 drift = bone(0).transform().position() - hips;
  EXPECT_LT(glm::length(eng::Vec2(drift.x, drift.z)), 0.1f);
}

TEST_F(RagdollPuppet, DeadGoesLimpAndComesToRest) {
  build();
  run(0.5f);
  // Setting the state directly gives no impulse, unlike a fling, so the fall comes from going limp
  // alone.
  player->puppet->state = eng::PuppetMaster::kDead;
  run(5.0f);
  EXPECT_LT(headY(), kFloorY + 0.6f);
  // At rest: slow, then asleep within a few seconds (its physics stopped).
  EXPECT_LT(fastestBody(), 0.3f);
  run(3.0f);
  for (auto& j : player->configureJoints) {
    if (auto* rb = j->object().getComponent<eng::Rigidbody>()) {
      EXPECT_TRUE(rb->isSleeping()) << j->object().name();
    }
  }
  // Exact zero is fair here, since the loop above has required each body to be asleep.
  EXPECT_EQ(fastestBody(), 0.0f);
}

TEST_F(RagdollPuppet, IdlePosesFollowTheIndexAndMinusOneDrawsEachOfTheSix) {
  build();
  frame();
  eng::Animator& animator = *player->puppetAnimator;
  const char* names[] = {"relaxed", "handsOnHips",   "armsCrossed",
                         "waving",  "lookingAround", "shrug"};
  for (int i = 0; i < 6; ++i) {
    // Raised before each call so that the check below proves PlayIdelAnimation() clears it.
    animator.setBool("terrified", true);
    player->PlayIdelAnimation(i);
    EXPECT_FALSE(animator.getBool("terrified"));
    EXPECT_EQ(animator.getFloat("idleValue"), static_cast<float>(i));
    frame();
    EXPECT_EQ(animator.currentPose(), names[i]);
  }
  animator.setBool("terrified", true);
  frame();
  EXPECT_EQ(animator.currentPose(), "terrified");

  std::set<int> drawn;
  // If the six are equally likely, the chance that 200 draws miss one is below 1e-14.
  for (int k = 0; k < 200; ++k) {
    player->PlayIdelAnimation(-1);
    const float v = animator.getFloat("idleValue");
    // Rejects fractions that the cast below would hide: 2.5 would become 2 and fail to match.
    ASSERT_EQ(v, static_cast<float>(static_cast<int>(v)));
    drawn.insert(static_cast<int>(v));
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(RagdollPuppet, SpeechBubblePopsUpOnlyWhileStandingOnANormalLevel) {
  build();
  frame();
  eng::Object* bubble = player->chatObject.get();
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->parent(), player->spine.get());
  EXPECT_EQ(bubble->transform().localPosition(), eng::Vec3(-0.2f, player->chatYPos, 0.0f));
  EXPECT_TRUE(bubble->activeSelf());
  run(1.2f);
  EXPECT_NEAR(bubble->transform().localScale().x, 0.3f, 1e-4f);

  // A fling makes the puppet limp and hides the bubble; a scheduled show is dropped.
  drag({6.0f, 0.0f});
  EXPECT_FALSE(bubble->activeSelf());
  // The puppet is still limp, so the direct call must both refuse to show the bubble and cancel
  // this pending one.
  player->invoke("EnableChat", 0.5f);
  player->EnableChat();
  EXPECT_FALSE(player->isInvoking("EnableChat"));
  EXPECT_FALSE(bubble->activeSelf());

  // Standing again on a special level: the bubble stays hidden.
  player->puppet->state = eng::PuppetMaster::kAlive;
  // With the puppet alive again, limpness can no longer be what keeps the bubble hidden.
  state().isBossLevel = true;
  player->EnableChat();
  EXPECT_FALSE(bubble->activeSelf());
  EXPECT_EQ(bubble->transform().localScale(), eng::Vec3(0.0f));
}

TEST_F(RagdollPuppet, WakingUpOnTheFloorStandsTheCharacterUpAndBringsTheBubbleBack) {
  build();
  run(0.3f);
  drag({-4.0f, 1.0f});
  run(4.0f);
  ASSERT_EQ(player->puppet->state, eng::PuppetMaster::kDead);
  ASSERT_FALSE(player->chatObject->activeSelf());

  // Mid-air there is no floor below: nothing stands up.
  player->WeakUpPuppet({0.0f, 4.0f, 0.0f});
  EXPECT_EQ(player->puppet->state, eng::PuppetMaster::kDead);

  // Below the body's current x, 0.05 above the floor top (y = -1.80) and back at z = 0.
  const eng::Vec3 spot(player->spine->transform().position().x, kFloorY + 0.05f, 0.0f);
  player->WeakUpPuppet(spot);
  EXPECT_EQ(player->puppet->state, eng::PuppetMaster::kAlive);
  EXPECT_EQ(player->puppetAnimator->transform().position(), spot);
  EXPECT_TRUE(player->isInvoking("EnableChat"));
  run(2.2f);
  // The animator starts exactly at the spot, then settles at a height set by playerYPos, not by
  // the y passed in.
  EXPECT_NEAR(player->puppetAnimator->transform().position().y, player->playerYPos + 0.15f, 1e-4f);
  EXPECT_TRUE(player->chatObject->activeSelf());
  run(2.0f);
  EXPECT_GT(spineUprightness(), 0.9f);
  EXPECT_GT(headY(), kFloorY + 1.3f);
}

TEST_F(RagdollPuppet, NoWakingUpOnABonusHitLevelOrOutsideARun) {
  build();
  run(0.3f);
  player->puppet->state = eng::PuppetMaster::kDead;
  run(2.0f);
  const eng::Vec3 spot(0.0f, kFloorY + 0.05f, 0.0f);
  state().gameStarted = false;
  player->WeakUpPuppet(spot);
  EXPECT_EQ(player->puppet->state, eng::PuppetMaster::kDead);
  // Restored first, so the second refusal can come only from the bonus-hit flag.
  state().gameStarted = true;
  state().isBonusHitLevel = true;
  player->WeakUpPuppet(spot);
  EXPECT_EQ(player->puppet->state, eng::PuppetMaster::kDead);
}

}  // namespace
}  // namespace game::test
