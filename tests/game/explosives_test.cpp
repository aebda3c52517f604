// Bombs on their real templates in the real game scene: landing, the blast's push, the
// bone breaks by distance, the knock-back and the effects.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "game/weapons/bomb.h"
#include "tests/game/game_fixture.h"

namespace {

// Reads the spine's velocity before and after the frame's routines, so the blast's kick
// shows apart from what physics did in the same frame.
class KickProbe : public eng::Component {
  ENG_COMPONENT(KickProbe)
 public:
  eng::Ref<eng::Rigidbody> body;
  eng::Vec3 before{0.0f}, after{0.0f};
  void update() override {
    if (body) before = body->velocity();
  }
  void lateUpdate() override {
    if (body) after = body->velocity();
  }
};

class Explosives : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    prefs->setInt("level", 4);
    openGame(10);
    ASSERT_NE(player(), nullptr);
    gm()->startGame();
    step(30);
    ASSERT_TRUE(state().gameStarted);
    ASSERT_EQ(player()->puppetState(), eng::PuppetMaster::kAlive);
  }

  eng::Vec3 spinePos() const { return player()->spine->transform().position(); }
  eng::Rigidbody* spineBody() const { return player()->spine->getComponent<eng::Rigidbody>(); }

  // A bomb template held still at `pos` on a small ledge of the room's layer.
  game::bomb* placeBomb(const std::string& path, eng::Vec3 pos) {
    eng::Object* ledge = world->createObject("test-ledge");
    ledge->setLayer(world->layerFromName("Room"));
    ledge->transform().setPosition(pos - eng::Vec3(0.0f, 0.45f, 0.0f));
    ledge->addComponent<eng::BoxCollider>()->size = {0.6f, 0.2f, 0.6f};
    eng::ContentErrors errors;
    eng::Object* b = content->instantiate(path, *world, nullptr, &errors);
    for (const eng::ContentError& e : errors) ADD_FAILURE() << e.toString();
    if (!b) return nullptr;
    b->transform().setPosition(pos);
    if (auto* rb = b->getComponent<eng::Rigidbody>()) rb->isKinematic = true;
    return b->getComponent<game::bomb>();
  }

  // Steps until the bomb has gone off (its model hidden); false if it never does.
  bool stepUntilExploded(game::bomb* b, int maxFrames = 120) {
    eng::Ref<eng::Object> model(b->object().find("bombModel"));
    for (int i = 0; i < maxFrames; ++i) {
      step();
      if (!model || !model->activeSelf()) return true;
    }
    return false;
  }

  // A loose crate, free to be pushed.
  eng::Rigidbody* crateAt(eng::Vec3 pos) {
    eng::Object* c = world->createObject("test-crate");
    c->transform().setPosition(pos);
    c->addComponent<eng::BoxCollider>()->size = eng::Vec3(0.3f);
    auto* rb = c->addComponent<eng::Rigidbody>();
    rb->useGravity = false;
    return rb;
  }

  int liveObjectsNamed(const std::string& name) const {
    int n = 0;
    for (eng::Object* o : world->allObjects())
      if (o->name() == name && !o->pendingDestroy()) ++n;
    return n;
  }
};

TEST_F(Explosives, TheKindsFusesAndRangesAreTheGames) {
  EXPECT_FLOAT_EQ(game::bomb::fuseFor(4), 0.5f);
  EXPECT_FLOAT_EQ(game::bomb::fuseFor(5), 0.0f);
  EXPECT_FLOAT_EQ(game::bomb::fuseFor(6), 0.1f);
  EXPECT_LT(game::bomb::fuseFor(7), 0.0f);
  EXPECT_FLOAT_EQ(game::bomb::breakRangeFor(4), 2.0f);
  EXPECT_FLOAT_EQ(game::bomb::breakRangeFor(5), 4.0f);
  EXPECT_FLOAT_EQ(game::bomb::breakRangeFor(6), 4.0f);
}

// Two units from the spine: the grenade does not reach, the molotov breaks a bone, the
// nuke two (each weapon's content sets its reach and its bones); every kind pushes the
// crate, kicks the ragdoll away, flashes it red and shakes the camera.
TEST_F(Explosives, AtTwoUnitsTheMolotovBreaksABoneAndTheNukeTwo) {
  struct Case {
    const char* path;
    int broken;
    bool byWeapon;
  };
  const Case cases[] = {{"Explosives/Grenade", 0, false},
                        {"Explosives/Molotov", 1, true},
                        {"Explosives/Nuke", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SetUp();
    const eng::Vec3 spine = spinePos();
    const eng::Vec3 at = spine + eng::Vec3(2.0f, 0.0f, 0.0f);
    eng::Rigidbody* crate = crateAt(at + eng::Vec3(1.0f, 1.0f, 0.0f));
    game::bomb* b = placeBomb(c.path, at);
    ASSERT_NE(b, nullptr);
    const eng::Ref<eng::Object> bombObject(&b->object());
    ASSERT_TRUE(stepUntilExploded(b));
    EXPECT_TRUE(b->isExploadBomb);
    EXPECT_EQ(state().BoneCount(), 11 - c.broken);
    EXPECT_EQ(static_cast<int>(player()->alreadyBreaked.size()), c.broken);
    EXPECT_EQ(state().isbreakByWeapon, c.byWeapon);
    EXPECT_TRUE(eng::Log::get().contains("#Bomb:test-ledge"));
    EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);
    EXPECT_TRUE(tweens->isTweening("turnred"));
    EXPECT_TRUE(tweens->isTweening("shaking"));
    step(2);
    EXPECT_GT(crate->velocity().x, 0.0f) << "the crate was not pushed away";
    EXPECT_GT(crate->velocity().y, 0.0f);
    EXPECT_LT(spineBody()->velocity().x, 0.0f) << "the ragdoll was not knocked away";
    // A break's shot slows the game clock, and the bomb's second is on that clock.
    step(c.broken ? 240 : 62);
    EXPECT_FALSE(bombObject) << "the bomb outlived its second";
  }
}

// The sweep meets a body once per collider; a crate built of two boxes is still one body
// and flies off exactly like its one-box twin on the other side of the blast.
TEST_F(Explosives, ABodyOfTwoCollidersTakesOnePush) {
  const eng::Vec3 at = spinePos() + eng::Vec3(3.0f, 0.0f, 0.0f);
  eng::Rigidbody* single = crateAt(at + eng::Vec3(1.0f, 1.0f, -1.0f));
  eng::Rigidbody* twoBoxes = crateAt(at + eng::Vec3(1.0f, 1.0f, 1.0f));
  twoBoxes->object().getComponent<eng::BoxCollider>()->setEnabled(false);
  for (const float dx : {-0.1f, 0.1f}) {
    eng::Object* half = world->createObject("test-crate-half", &twoBoxes->object());
    half->transform().setLocalPosition(eng::Vec3(dx, 0.0f, 0.0f));
    half->addComponent<eng::BoxCollider>()->size = {0.15f, 0.3f, 0.3f};
  }
  game::bomb* b = placeBomb("Explosives/Grenade", at);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(stepUntilExploded(b));
  step(2);
  const eng::Vec3 v1 = single->velocity(), v2 = twoBoxes->velocity();
  ASSERT_GT(glm::length(v1), 0.1f) << "the blast pushed nothing";
  EXPECT_NEAR(v2.x, v1.x, 1e-3f * glm::length(v1));
  EXPECT_NEAR(v2.y, v1.y, 1e-3f * glm::length(v1));
  EXPECT_NEAR(v2.z, -v1.z, 1e-3f * glm::length(v1));
}

TEST_F(Explosives, TheKickIsStraightUpFromBelowAndAwayFromTheSide) {
  struct Case {
    float dx;
    eng::Vec3 impulse;
  };
  const Case cases[] = {{0.0f, {0.0f, 700.0f, 0.0f}}, {2.0f, {-1400.0f, 700.0f, 0.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    SetUp();
    auto* probe = world->createObject("probe")->addComponent<KickProbe>();
    probe->body = eng::Ref<eng::Rigidbody>(spineBody());
    const eng::Vec3 spine = spinePos();
    game::bomb* b = placeBomb("Explosives/Nuke", {spine.x + c.dx, spine.y - 2.5f, spine.z});
    ASSERT_NE(b, nullptr);
    const eng::Vec3 blastAt = b->transform().position();
    ASSERT_TRUE(stepUntilExploded(b));
    const eng::Vec3 kick = (probe->after - probe->before) * spineBody()->mass;
    // The impulse uses where the spine was when the bomb blew, not where it started.
    const float dx = player()->spine->transform().position().x - blastAt.x;
    EXPECT_NEAR(kick.x, dx * 700.0f, 1.0f);
    EXPECT_NEAR(kick.x, c.impulse.x, 60.0f);
    EXPECT_NEAR(kick.y, c.impulse.y, 1.0f);
    EXPECT_NEAR(kick.z, 0.0f, 1e-3f);
  }
}

TEST_F(Explosives, AGrenadeCloseByBreaksWithFireSoThePieceBurns) {
  const eng::Vec3 spine = spinePos();
  game::bomb* b = placeBomb("Explosives/Grenade", spine + eng::Vec3(0.7f, -0.7f, 0.0f));
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(stepUntilExploded(b));
  EXPECT_EQ(state().BoneCount(), 10);
  EXPECT_FALSE(state().isbreakByWeapon);
  EXPECT_EQ(liveObjectsNamed("FireParticle"), 1);
  EXPECT_EQ(liveObjectsNamed("BodyFire"), 1);
}

TEST_F(Explosives, ALimpBodyGetsNoKickButStillFlashesAndShakes) {
  player()->setPuppetState(eng::PuppetMaster::kDead);
  step(30);
  auto* probe = world->createObject("probe")->addComponent<KickProbe>();
  probe->body = eng::Ref<eng::Rigidbody>(spineBody());
  const eng::Vec3 spine = spinePos();
  game::bomb* b = placeBomb("Explosives/Grenade", spine + eng::Vec3(3.0f, 0.0f, 0.0f));
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(stepUntilExploded(b));
  EXPECT_NEAR(glm::length(probe->after - probe->before), 0.0f, 1e-4f);
  EXPECT_TRUE(tweens->isTweening("turnred"));
  EXPECT_TRUE(tweens->isTweening("shaking"));
}

TEST_F(Explosives, TwoMolotovsInOneSecondReplayTheOneBurstEachWithItsFloorFire) {
  ASSERT_TRUE(gm()->explosions.molotovExplossion);
  eng::Object* burst = gm()->explosions.molotovExplossion.get();
  const eng::Vec3 spine = spinePos();
  game::bomb* first = placeBomb("Explosives/Molotov", spine + eng::Vec3(-3.0f, 0.0f, 0.0f));
  ASSERT_TRUE(stepUntilExploded(first));
  step(20);
  game::bomb* second = placeBomb("Explosives/Molotov", spine + eng::Vec3(3.5f, 0.5f, 0.0f));
  const eng::Vec3 secondAt = second->transform().position();
  ASSERT_TRUE(stepUntilExploded(second));
  EXPECT_FLOAT_EQ(burst->transform().position().x, secondAt.x);
  EXPECT_FLOAT_EQ(burst->transform().position().y, secondAt.y);
  auto* ps = burst->getComponent<eng::ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_LT(ps->playbackTime(), 0.05f) << "the burst did not start over";
  EXPECT_EQ(liveObjectsNamed("FloorFire"), 2);
  for (eng::Object* o : world->allObjects())
    if (o->name() == "FloorFire") {
      EXPECT_FLOAT_EQ(o->transform().position().y, state().yBounds.y);
    }
  EXPECT_EQ(liveObjectsNamed("MolotovBurst"), 0) << "the burst was copied";
  step(300);  // the second burst's break shot slowed the clock
  EXPECT_EQ(liveObjectsNamed("FloorFire"), 0) << "a floor fire outlived its 2 s";
}

// A molotov thrown at the spine lands in reach nearly every time: after a break its
// blasts break nothing for its cooldown, then break again.
TEST_F(Explosives, AMolotovBreaksAtMostOncePerItsCooldown) {
  auto blastAtSpine = [&] {
    game::bomb* b = placeBomb("Explosives/Molotov", spinePos() + eng::Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_NE(b, nullptr);
    EXPECT_GT(b->breakCooldown, 0.0f);
    return b && stepUntilExploded(b);
  };
  ASSERT_TRUE(blastAtSpine());
  EXPECT_EQ(state().BoneCount(), 10);
  const double first = world->time().time;
  ASSERT_TRUE(blastAtSpine());
  ASSERT_LT(world->time().time - first, 0.9);
  EXPECT_EQ(state().BoneCount(), 10) << "a second blast broke within the cooldown";
  while (world->time().time - first < 1.0) step(1);
  ASSERT_TRUE(blastAtSpine());
  EXPECT_EQ(state().BoneCount(), 9);
}

TEST_F(Explosives, ABombNeverArmsBeforeTheRunAndAnUnknownKindStaysInert) {
  state().gameStarted = false;
  const eng::Vec3 spine = spinePos();
  game::bomb* b = placeBomb("Explosives/Grenade", spine + eng::Vec3(3.0f, 0.0f, 0.0f));
  step(60);
  EXPECT_FALSE(b->isExploadBomb);
  state().gameStarted = true;
  ASSERT_TRUE(stepUntilExploded(b));

  game::bomb* inert = placeBomb("Explosives/Grenade", spine + eng::Vec3(-3.0f, 0.0f, 0.0f));
  inert->bombIndex = 7;
  step(120);
  EXPECT_TRUE(inert->isExploadBomb);
  EXPECT_TRUE(inert->object().find("bombModel")->activeSelf());
}

}  // namespace

// The floor fire of a molotov and of a nuke, gone off well above the floor in every
// room: it burns on that room's floor (the top of the floor's collider, right under it)
// and inside the main camera's picture while it lasts.
TEST_F(Explosives, TheFloorFireBurnsOnEveryRoomsFloorInTheCamerasView) {
  struct Room {
    const char* name;
    int level;
    void (game::gameManager::*jump)();
  };
  const Room rooms[] = {
      {"Level-1", 1, nullptr},
      {"Level-2", 2, nullptr},
      {"Level-3", 3, nullptr},
      {"Level-4", 4, nullptr},
      {"Level-5", 5, nullptr},
      {"Level-6", 6, nullptr},
      {"Level-7", 7, nullptr},
      {"Level-8", 8, nullptr},
      {"Level-9", 9, nullptr},
      {"Level-10", 10, nullptr},
      {"Level-11", 11, nullptr},
      {"Level-Bonus", 2, &game::gameManager::LoadBonusLevel},
      {"Level-Multiplier", 2, &game::gameManager::LoadMultiplierLevel},
  };
  const int roomMask = 1 << world->layerFromName("Room");
  for (const Room& room : rooms)
    for (const char* kind : {"Explosives/Molotov", "Explosives/Nuke"}) {
      SCOPED_TRACE(std::string(room.name) + " " + kind);
      makeWorld();
      prefs->setInt("level", room.level);
      prefs->setInt("lastBonusPlayed", room.level);  // the level's special one is behind
      if (room.jump) {
        openGame();
        (gm()->*room.jump)();
        stepUntilReloaded();
      } else {
        openGame(10);
      }
      ASSERT_EQ(gm()->spawnedLevelPath, std::string("Levels/") + room.name);
      ASSERT_NE(player(), nullptr);
      state().gameStarted = true;
      step(30);
      const float floor = state().yBounds.y;
      ASSERT_LT(floor, state().yBounds.x) << "the room's bounds were not read";
      // Two units above the floor, beside the ragdoll: the nuke goes off at once.
      const eng::Vec3 at(spinePos().x + 1.5f, floor + 2.0f, 0.0f);
      game::bomb* b = placeBomb(kind, at);
      ASSERT_NE(b, nullptr);
      ASSERT_TRUE(stepUntilExploded(b));
      eng::Object* fire = nullptr;
      for (eng::Object* o : world->allObjects())
        if (o->name() == "FloorFire" && !o->pendingDestroy()) fire = o;
      ASSERT_NE(fire, nullptr);
      const eng::Vec3 p = fire->transform().position();
      EXPECT_FLOAT_EQ(p.y, floor);
      EXPECT_NEAR(p.x, at.x, 1e-4f);
      eng::RaycastHit hit;
      ASSERT_TRUE(physics->raycast(p + eng::Vec3(0.0f, 1.0f, 0.0f), {0.0f, -1.0f, 0.0f}, 2.0f,
                                   roomMask, hit));
      EXPECT_NEAR(hit.point.y, floor, 0.01f) << "the fire is not on the floor's surface";
      // In the picture from the first frame to the last (the camera follows the body).
      const eng::Camera* cam = eng::Camera::main(*world);
      ASSERT_NE(cam, nullptr);
      for (int frame = 0; frame < 110 && !fire->pendingDestroy(); frame += 10) {
        const eng::Vec3 s = cam->worldToScreenPoint(p);
        EXPECT_GT(s.z, cam->nearClipPlane) << "frame " << frame;
        EXPECT_GT(s.x, 0.0f) << "frame " << frame;
        EXPECT_LT(s.x, cam->pixelWidth()) << "frame " << frame;
        EXPECT_GT(s.y, 0.0f) << "frame " << frame;
        EXPECT_LT(s.y, cam->pixelHeight()) << "frame " << frame;
        step(10);
      }
    }
}
