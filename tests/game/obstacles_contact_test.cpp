// Obstacle contacts in the real game scene: what a touch does before and during a run,
// the knock-out pull, the 0.3 s disarm, and a broken joint breaking nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "game/level_objects/Obstacle.h"
#include "game/ragdoll/Player.h"
#include "tests/game/game_fixture.h"

namespace {

// Counts the contacts physics reports to its object.
class ContactCounter : public eng::Component {
  ENG_COMPONENT(ContactCounter)
 public:
  int enters = 0;
  void onCollisionEnter(const eng::Collision&) override { ++enters; }
};

class ObstacleContact : public GameFixture {
 protected:
  void open(bool start) {
    prefs->setInt("level", 4);
    openGame(10);
    ASSERT_NE(player(), nullptr);
    if (start) {
      gm()->startGame();
      step(30);
      ASSERT_TRUE(state().gameStarted);
    }
    ASSERT_EQ(player()->puppet->state, eng::PuppetMaster::kAlive);
  }

  eng::Object* joint(const std::string& bone) const {
    for (auto& j : player()->configureJoints)
      if (eng::Object* b = j->object().find("bone"); b && j->object().name() == bone)
        return &j->object();
    return nullptr;
  }

  // A small static obstacle box beside the named joint, `offset` away from it.
  game::Obstacle* obstacleAt(const std::string& bone, eng::Vec3 offset, bool withCollider = true,
                             bool disable = true) {
    eng::Object* j = joint(bone);
    EXPECT_NE(j, nullptr) << bone;
    if (j == nullptr) return nullptr;
    eng::Object* o = world->createObject("test-obstacle");
    o->setLayer(world->layerFromName("Obstacle"));
    o->transform().setPosition(j->transform().position() + offset);
    auto* box = o->addComponent<eng::BoxCollider>();
    box->size = eng::Vec3(0.3f);
    counter = o->addComponent<ContactCounter>();
    auto* ob = o->addComponent<game::Obstacle>();
    if (withCollider) ob->obstacleCollider = eng::Ref<eng::Collider>(box);
    ob->isDisableCollider = disable;
    return ob;
  }

  eng::Collider* colliderOf(game::Obstacle* ob) const {
    return ob->object().getComponent<eng::BoxCollider>();
  }

  ContactCounter* counter = nullptr;
};

TEST_F(ObstacleContact, BeforeTheRunATouchIsIgnoredWhole) {
  open(false);
  game::Obstacle* ob = obstacleAt("mixamorig:Head", {0.25f, 0.0f, 0.0f});
  ASSERT_NE(ob, nullptr);
  step(5);
  ASSERT_GT(counter->enters, 0) << "the box never touched the head";
  EXPECT_TRUE(colliderOf(ob)->enabled());
  EXPECT_FALSE(ob->isInvoking("EnableColliderAgain"));
  EXPECT_FALSE(tweens->isTweening("shaking"));
  EXPECT_EQ(player()->puppet->state, eng::PuppetMaster::kAlive);
  EXPECT_EQ(gm()->BoneCount(), 11);
}

TEST_F(ObstacleContact, FirstHitKnocksTheStandingCharacterOutTowardsItAndDisarmsForAMoment) {
  open(true);
  eng::Rigidbody* spine = player()->spine->getComponent<eng::Rigidbody>();
  ASSERT_NE(spine, nullptr);
  // The box sits to the character's right (+x): the pull is towards it.
  game::Obstacle* ob = obstacleAt("mixamorig:Head", {0.3f, 0.0f, 0.0f});
  ASSERT_NE(ob, nullptr);
  eng::Collider* box = colliderOf(ob);
  int frames = 0;
  while (box->enabled() && frames < 10) {
    step();
    ++frames;
  }
  ASSERT_FALSE(box->enabled()) << "no contact registered";
  EXPECT_EQ(player()->puppet->state, eng::PuppetMaster::kDead);
  EXPECT_TRUE(tweens->isTweening("shaking"));
  EXPECT_TRUE(ob->isInvoking("EnableColliderAgain"));
  // (box - head) * 200 is about (60, 0, 0) N*s on the spine.
  step(2);
  EXPECT_GT(spine->velocity().x, 1.0f);

  // Disarmed for 0.3 s of game time (a break shot may slow it down), then armed again
  // for good (moved clear, so the limp body cannot set it off again).
  ob->transform().setPosition({0.0f, 30.0f, 0.0f});
  const double disarmedAt = world->time().time;
  for (int i = 0; i < 600 && !box->enabled(); ++i) step();
  ASSERT_TRUE(box->enabled());
  EXPECT_NEAR(world->time().time - disarmedAt, game::Obstacle::kRearmSeconds, 0.05);
  step(30);
  EXPECT_TRUE(box->enabled());
  EXPECT_FALSE(ob->isInvoking("EnableColliderAgain"));
}

TEST_F(ObstacleContact, ABrokenJointShakesAndDisarmsButBreaksAndKnocksNothing) {
  open(true);
  eng::Object* head = joint("mixamorig:Head");
  ASSERT_NE(head, nullptr);
  head->find("bone")->setActive(false);
  // Above the head: nothing else of a standing character reaches it.
  game::Obstacle* ob = obstacleAt("mixamorig:Head", {0.0f, 0.3f, 0.0f});
  ASSERT_NE(ob, nullptr);
  step(6);
  ASSERT_GT(counter->enters, 0);
  EXPECT_FALSE(colliderOf(ob)->enabled());
  EXPECT_TRUE(tweens->isTweening("shaking"));
  EXPECT_EQ(player()->puppet->state, eng::PuppetMaster::kAlive);
  EXPECT_EQ(gm()->BoneCount(), 11);
}

struct DisarmCase {
  bool withCollider;
  bool isDisableCollider;
  bool disarms;
};

class ObstacleDisarm : public ObstacleContact, public testing::WithParamInterface<DisarmCase> {};

TEST_P(ObstacleDisarm, OnlyAnObstacleWithItsColliderSetAndTheSwitchOnDisarms) {
  const DisarmCase c = GetParam();
  open(true);
  game::Obstacle* ob =
      obstacleAt("mixamorig:Head", {0.3f, 0.0f, 0.0f}, c.withCollider, c.isDisableCollider);
  ASSERT_NE(ob, nullptr);
  step(6);
  ASSERT_GT(counter->enters, 0);
  EXPECT_EQ(!colliderOf(ob)->enabled(), c.disarms);
  EXPECT_EQ(ob->isInvoking("EnableColliderAgain"), c.disarms);
  EXPECT_TRUE(tweens->isTweening("shaking"));
}

INSTANTIATE_TEST_SUITE_P(Switches, ObstacleDisarm,
                         testing::Values(DisarmCase{true, true, true},
                                         DisarmCase{false, true, false},
                                         DisarmCase{true, false, false}));

TEST_F(ObstacleContact, ADisarmedObstacleRegistersNoSecondTouch) {
  open(true);
  game::Obstacle* ob = obstacleAt("mixamorig:Head", {0.3f, 0.0f, 0.0f});
  ASSERT_NE(ob, nullptr);
  eng::Collider* box = colliderOf(ob);
  for (int i = 0; i < 10 && box->enabled(); ++i) step();
  ASSERT_FALSE(box->enabled());
  const int enters = counter->enters;
  // Moved onto another joint within the 0.3 s: physics sees no collider to touch.
  eng::Object* hand = joint("mixamorig:RightForeArm");
  ASSERT_NE(hand, nullptr);
  ob->transform().setPosition(hand->transform().position());
  step(8);
  EXPECT_EQ(counter->enters, enters);
  EXPECT_FALSE(box->enabled());
}

// What still lies on a hazard after its first reaction is no new impact: re-arming
// must not hit it again. Loose pieces never shake the camera. The room's own floor
// spikes, the real pieces and the real ragdoll.
class RestingOnSpikes : public ObstacleContact {
 protected:
  static constexpr int kFrames = 480;

  game::Obstacle* floorSpikes() const {
    eng::Object* o = gm()->spawnedLevel->find("obstacles/spikes-0");
    return o ? o->getComponent<game::Obstacle>() : nullptr;
  }
  static float top(const game::Obstacle* spikes) {
    return spikes->transform().position().y + 0.42f;
  }

  struct Watch {
    int disarmed = 0;
    int shaking = 0;
    int frames = 0;
  };
  Watch watch(const game::Obstacle* spikes, int frames, const char* what) {
    Watch w;
    for (int i = 0; i < frames; ++i) {
      step();
      ++w.frames;
      if (!spikes->obstacleCollider->enabled()) ++w.disarmed;
      if (tweens->isTweening("shaking")) ++w.shaking;
    }
    std::printf("%s: spikes disarmed %d, camera shaking %d of %d frames (%.0f %%)\n", what,
                w.disarmed, w.shaking, w.frames, 100.0 * w.shaking / w.frames);
    return w;
  }

  // Moves the floor spikes under the standing character, their points flush with the
  // floor, and lets it crumple onto them: its first touch knocks it out.
  game::Obstacle* characterOnSpikes() {
    game::Obstacle* spikes = floorSpikes();
    if (spikes == nullptr) return nullptr;
    const eng::Vec3 spine = player()->spine->transform().position();
    const eng::Vec3 at = spikes->transform().position();
    spikes->transform().setPosition({spine.x, at.y - 0.42f, 0.0f});
    player()->setPuppetState(eng::PuppetMaster::kDead);
    return spikes;
  }

  // A loose piece of the head, held still at `at`.
  eng::Object* dropPiece(eng::Vec3 at) {
    player()->spawnDumyBone("mixamorig:Head", "");
    step(2);
    eng::Object* piece = world->find("BreakedBone");
    if (piece == nullptr || piece->parent() != nullptr) return nullptr;
    auto* body = piece->getComponent<eng::Rigidbody>();
    if (body == nullptr) return nullptr;
    piece->transform().setPosition(at);
    body->setVelocity(eng::Vec3(0.0f));
    return piece;
  }
};

TEST_F(RestingOnSpikes, ALoosePieceLyingOnThemDisarmsThemOnLandingAndNeverShakes) {
  open(true);
  game::Obstacle* spikes = floorSpikes();
  ASSERT_NE(spikes, nullptr);
  const float x = spikes->transform().position().x;
  eng::Object* piece = dropPiece({x, top(spikes) + 0.6f, 0.0f});
  ASSERT_NE(piece, nullptr);

  const Watch w = watch(spikes, kFrames, "loose piece on floor spikes");
  EXPECT_GT(w.disarmed, 0) << "the piece's landing is an impact the spikes react to";
  EXPECT_LE(w.disarmed, 60) << "the piece lying there keeps setting the spikes off";
  EXPECT_EQ(w.shaking, 0);
  const eng::Vec3 at = piece->transform().position();
  EXPECT_NEAR(at.x, x, 1.0f);
  EXPECT_NEAR(at.y, top(spikes) + 0.15f, 0.1f) << "the piece is not lying on the spikes";
}

TEST_F(RestingOnSpikes, ACharacterLyingOnThemShakesTheCameraOnlyWhileItFalls) {
  open(true);
  game::Obstacle* spikes = characterOnSpikes();
  ASSERT_NE(spikes, nullptr);
  // It crumples over a few seconds: each limb that lands is a hit.
  watch(spikes, kFrames, "character falling onto floor spikes");
  EXPECT_LT(gm()->BoneCount(), 11) << "the fall onto the spikes broke nothing";
  const Watch w = watch(spikes, kFrames, "character lying on floor spikes");
  EXPECT_LT(player()->spine->transform().position().y, top(spikes) + 0.5f)
      << "the character is not lying on the spikes";
  EXPECT_LT(w.shaking, kFrames / 20) << "the body at rest keeps shaking the camera";
  EXPECT_LT(w.disarmed, kFrames / 10) << "the body at rest keeps the spikes disarmed";
}

TEST_F(RestingOnSpikes, AFreshHitAfterTheyRearmUnderALyingPieceStillBreaksAndShakes) {
  open(true);
  game::Obstacle* spikes = floorSpikes();
  ASSERT_NE(spikes, nullptr);
  // Beside the character, on the floor to its right; a piece lands on their far end.
  const eng::Vec3 spine = player()->spine->transform().position();
  const eng::Vec3 at(spine.x + 1.4f, spikes->transform().position().y, 0.0f);
  spikes->transform().setPosition(at);
  ASSERT_NE(dropPiece({at.x + 0.7f, top(spikes) + 0.6f, 0.0f}), nullptr);
  const Watch landing = watch(spikes, 120, "a piece lands on the spikes");
  ASSERT_GT(landing.disarmed, 0);
  ASSERT_TRUE(spikes->obstacleCollider->enabled());
  ASSERT_EQ(gm()->BoneCount(), 11);
  ASSERT_FALSE(tweens->isTweening("shaking"));

  fling({2.0f, 1.0f});
  bool shook = false;
  int bones = 11;
  for (int i = 0; i < 120 && spikes->obstacleCollider->enabled(); ++i) {
    bones = gm()->BoneCount();
    step();
    shook = tweens->isTweening("shaking");
  }
  ASSERT_FALSE(spikes->obstacleCollider->enabled()) << "the flung character missed the spikes";
  EXPECT_TRUE(shook);
  EXPECT_LT(gm()->BoneCount(), bones) << "the hit that set the spikes off broke nothing";
}

}  // namespace
