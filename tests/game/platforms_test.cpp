// The platforms of the shipped rooms, the anti-stuck triggers in the room's pieces and the
// enemy figures on platforms, on the real content: the diamond above a platform, the ragdoll
// stood up after lying on one, a stuck body thrown out of a piece, an enemy's blow and
// where a replay puts the enemy.
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "game/level_objects/EnemyCharacter.h"
#include "game/level_objects/PlateformScript.h"
#include "game/level_objects/PlateformTriggerScript.h"
#include "game/level_objects/diamondScript.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "tests/game/game_fixture.h"

namespace {

using game::EnemyCharacter;
using game::PlateformScript;
using game::PlateformTriggerScript;

class Platforms : public GameFixture {
 protected:
  void open(int level, bool start = true) {
    prefs->setInt("level", level);
    openGame(30);
    gm()->disableDailyBonusPanel();
    step();
    if (start) {
      gm()->startGame();
      step(30);
    }
  }

  std::vector<PlateformScript*> platforms() const {
    return gm()->spawnedLevel->getComponentsInChildren<PlateformScript>(false);
  }
  // A ledge of the room (a platform that takes enemies), the first in hierarchy order.
  PlateformScript* ledge() const {
    for (PlateformScript* p : platforms())
      if (p->isSpawnEnemyChar) return p;
    return nullptr;
  }

  // A contact of the ragdoll's spine with `p`, as physics reports it each step.
  eng::Collision spineContact(PlateformScript* p) const {
    eng::Collision c;
    c.object = player()->spine.get();
    c.collider = player()->spine->getComponent<eng::Collider>();
    c.thisCollider = p->object().getComponent<eng::Collider>();
    return c;
  }

  // Moves the whole ragdoll so that its spine is at `where`.
  void putSpineAt(eng::Vec3 where) {
    const eng::Vec3 spine = player()->spine->transform().position();
    eng::Transform& root = player()->transform();
    root.setPosition(root.position() + (where - spine));
  }
  // Drops the limp ragdoll from above the middle of `p`.
  void dropOnto(PlateformScript* p) {
    player()->setPuppetState(eng::PuppetMaster::kDead);
    step();
    putSpineAt(p->top() + eng::Vec3(0.0f, 1.2f, 0.0f));
  }
};

TEST_F(Platforms, FromLevelTwoEachPlatformPutsADiamondAboveItself) {
  for (const int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    makeWorld();
    open(level, false);
    std::vector<PlateformScript*> withDiamond;
    for (PlateformScript* p : platforms())
      if (p->spawnDiamond) withDiamond.push_back(p);
    ASSERT_GE(withDiamond.size(), 2u) << "the rooms have ledges";
    std::vector<game::diamondScript*> gems = world->findObjectsOfType<game::diamondScript>();
    if (level == 1) {
      EXPECT_TRUE(gems.empty());
      continue;
    }
    ASSERT_EQ(gems.size(), withDiamond.size());
    EXPECT_EQ(state().totalCoinsInLevel, static_cast<int>(gems.size()));
    for (PlateformScript* p : withDiamond) {
      const eng::Vec3 want = p->top() + eng::Vec3(0.0f, PlateformScript::kDiamondHeight, 0.0f);
      bool found = false;
      for (game::diamondScript* g : gems) {
        const eng::Vec3 at = g->transform().position();
        found = found || (std::abs(at.x - want.x) < 1e-3f && std::abs(at.y - want.y) < 1e-3f &&
                          std::abs(at.z - PlateformScript::kDiamondDepth) < 1e-3f);
      }
      EXPECT_TRUE(found) << p->object().parent()->name();
    }
  }
}

TEST_F(Platforms, ALimpRagdollIsStoodUpOnThe101stContactEvent) {
  struct Case {
    const char* what;
    int before;     // contact events, then
    bool exitThen;  // an exit of any collider, then
    int after;      // more events
    bool enemy;     // an enemy stands on the platform
    bool stood;
  };
  const Case cases[] = {
      {"100 events", 100, false, 0, false, false},
      {"101 events", 101, false, 0, false, true},
      {"an exit restarts the count", 100, true, 100, false, false},
      {"counted again after the exit", 100, true, 101, false, true},
      {"a platform carrying an enemy", 300, false, 0, true, false},
  };
  open(2);
  PlateformScript* floor = ledge();
  ASSERT_NE(floor, nullptr);
  dropOnto(floor);
  step(120);  // lying on the ledge (stood up already, maybe: it is laid down again below)
  ASSERT_GT(player()->spine->transform().position().y, floor->top().y - 0.2f) << "it fell off";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player()->setPuppetState(eng::PuppetMaster::kDead);
    floor->count = 0;
    floor->hasPlateformEnemyChar = c.enemy;
    const eng::Collision contact = spineContact(floor);
    // All in one frame: no physics step (and no real contact) comes between.
    for (int i = 0; i < c.before; ++i) floor->onCollisionStay(contact);
    if (c.exitThen) floor->onCollisionExit(contact);
    for (int i = 0; i < c.after; ++i) floor->onCollisionStay(contact);
    EXPECT_EQ(player()->puppetState() == eng::PuppetMaster::kAlive, c.stood);
    if (c.stood) {
      EXPECT_EQ(floor->count, 0);
      EXPECT_FLOAT_EQ(player()->playerYPos, floor->top().y);
    }
  }
  floor->hasPlateformEnemyChar = false;
}

TEST_F(Platforms, ARagdollLyingOnALedgeGetsUpByItselfSleepsStandingAndOnTheFloorStaysDown) {
  open(2);
  PlateformScript* p = ledge();
  ASSERT_NE(p, nullptr);
  dropOnto(p);
  int frames = 0;
  while (frames < 600 && player()->puppetState() != eng::PuppetMaster::kAlive) {
    step();
    ++frames;
  }
  ASSERT_EQ(player()->puppetState(), eng::PuppetMaster::kAlive);
  EXPECT_GT(frames, 20) << "not while it still falls";
  step(60);
  EXPECT_GT(player()->spine->transform().position().y, p->top().y + 0.6f) << "standing on it";

  // Standing still on its ledge it falls asleep like a body lying anywhere, and the
  // ledge's contact count going past 100 again (it goes on while asleep) neither wakes
  // it nor stands it up a second time.
  const auto asleep = [&] {
    for (auto& j : player()->configureJoints)
      if (j && !j->object().getComponent<eng::Rigidbody>()->isSleeping()) return false;
    return true;
  };
  int still = 0;
  while (still < 6 * 60 && !asleep()) {
    step();
    ++still;
  }
  ASSERT_TRUE(asleep()) << "standing on the ledge, awake after 6 s";
  const eng::Vec3 standing = player()->spine->transform().position();
  step(4 * 60);
  EXPECT_TRUE(asleep());
  EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kAlive);
  EXPECT_LT(glm::distance(player()->spine->transform().position(), standing), 0.01f);

  // The floor is no platform: a body lying there stays down until it is flung again.
  fling({0.0f, 2.5f});
  putSpineAt(eng::Vec3(0.0f, -1.0f, 0.0f));
  step(400);
  EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);
}

// ---- Anti-stuck triggers ---------------------------------------------------------------------

class AntiStuck : public Platforms {
 protected:
  // Moves `body` to `where`, with the whole ragdoll when it is the ragdoll's spine.
  void moveTo(eng::Object* body, eng::Vec3 where) {
    if (body != player()->spine.get())
      body->transform().setPosition(where);
    else
      putSpineAt(where);
  }
  // The anti-stuck volume `name` of the room piece at `path` (under the level's "room").
  PlateformTriggerScript* trigger(const std::string& path, const char* name = "antiStuck") const {
    eng::Object* piece = gm()->spawnedLevel->find("room/" + path);
    eng::Object* volume = piece ? piece->find(name) : nullptr;
    return volume ? volume->getComponent<PlateformTriggerScript>() : nullptr;
  }
  // The anti-stuck volume inside the first ledge.
  PlateformTriggerScript* ledgeTrigger() const {
    return ledge()->object().find("antiStuck")->getComponent<PlateformTriggerScript>();
  }
};

// The shipped room's volumes: a body stuck in the upper half of a ledge leaves upwards, in
// its lower half (flung into its underside) downwards, in a pillar up; a frozen ragdoll,
// which no push moves, is left in a solid piece for the stuck watchdog.
TEST_F(AntiStuck, AStuckRagdollIsThrownOutTheWayItCameMiniPlayersSlowerPlainBodiesNot) {
  open(4);
  const std::string ledgeName = ledge()->object().name();
  struct Case {
    std::string piece;
    const char* volume;
    const char* who;
    eng::Vec3 way;  // the way out the room gives it
    float factor;   // 0: not thrown
    bool frozen = false;
  };
  const Case cases[] = {
      {"pillar", "antiStuck", "Players", {0, 1, 0}, PlateformTriggerScript::kPlayerPush},
      {"pillar", "antiStuck", "Players", {0, 1, 0}, 0.0f, true},
      {ledgeName, "antiStuck", "MiniPlayer", {0, 1, 0}, PlateformTriggerScript::kMiniPlayerPush},
      {ledgeName,
       "antiStuck-Below",
       "MiniPlayer",
       {0, -1, 0},
       PlateformTriggerScript::kMiniPlayerPush},
      {ledgeName, "antiStuck", "plain body", {0, 1, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece + "/" + c.volume + ": " + c.who + (c.frozen ? ", frozen" : ""));
    PlateformTriggerScript* t = trigger(c.piece, c.volume);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->col);
    EXPECT_LT(glm::distance(t->forceDirection, c.way), 1e-4f);
    eng::Collider& solid = *t->col;
    const std::string piece = t->object().parent()->name();
    const eng::Vec3 inside = t->transform().position();
    eng::Object* probe = nullptr;
    if (std::string(c.who) == "Players") {
      player()->setPuppetState(c.frozen ? eng::PuppetMaster::kFrozen : eng::PuppetMaster::kDead);
      step();
      probe = player()->spine.get();
    } else {
      // A body whose root is a mini player (its bons[0]) or a plain crate.
      eng::Object* root =
          world->createObject(std::string(c.who) == "MiniPlayer" ? "MiniPlayer" : "crate");
      probe = world->createObject("hips", root);
      probe->addComponent<eng::Rigidbody>();
      probe->addComponent<eng::SphereCollider>()->radius = 0.05f;
      if (root->name() == "MiniPlayer")
        root->addComponent<game::MiniRagdollPlayer>()->bons = {eng::Ref<eng::Object>(probe)};
    }
    moveTo(probe, inside);
    eng::Log::get().clear();
    step(2);
    const eng::Vec3 v = probe->getComponent<eng::Rigidbody>()->velocity();
    if (c.factor == 0.0f) {
      EXPECT_TRUE(solid.enabled());
      EXPECT_LT(v.y, 1.0f);
      EXPECT_FALSE(eng::Log::get().contains("------Stuck:"));
    } else {
      EXPECT_FALSE(solid.enabled()) << "the piece lets it through";
      EXPECT_NEAR(v.x, c.way.x * c.factor, 0.35f);
      EXPECT_NEAR(v.y, c.way.y * c.factor, 0.35f);
      EXPECT_TRUE(eng::Log::get().contains(PlateformTriggerScript::stuckLine(piece, c.who, c.way)));
    }
    // Once out of the volume, the piece is solid again.
    moveTo(probe, eng::Vec3(0.0f, 3.0f, 0.0f));
    step(3);
    EXPECT_TRUE(solid.enabled());
    if (std::string(c.who) != "Players") world->destroy(probe->root());
    player()->setPuppetState(eng::PuppetMaster::kDead);
    step();
  }
}

TEST_F(AntiStuck, NothingIsThrownBeforeTheRun) {
  open(2, false);
  PlateformTriggerScript* trigger = ledgeTrigger();
  player()->setPuppetState(eng::PuppetMaster::kDead);
  step();
  moveTo(player()->spine.get(), trigger->transform().position());
  step(2);
  EXPECT_TRUE(trigger->col->enabled());
}

// ---- Enemies ------------------------------------------------------------------------------------

class Enemies : public Platforms {
 protected:
  // Puts an enemy on the first ledge, moves it to world x `x`, and holds the standing
  // ragdoll's spine at `offset` from the enemy (the alive puppet stays where it is put).
  EnemyCharacter* enemyAt(float x) {
    PlateformScript* p = ledge();
    eng::Object* e = p->SpawnEnemy(0);
    if (e == nullptr) return nullptr;
    eng::Object* parent = e->parent();
    eng::Vec3 at = parent->transform().position();
    parent->transform().setPosition(eng::Vec3(x, at.y, at.z));
    return e->getComponent<EnemyCharacter>();
  }
};

TEST_F(Enemies, ABlowKnocksTheRagdollUpAndAwayByItsSideAndBreaksOneBone) {
  struct Case {
    float enemyX;
    float spineDx;  // spine x relative to the enemy
    float side;
  };
  const Case cases[] = {{-2.0f, 0.3f, 1.0f},  {-2.0f, -0.3f, 1.0f}, {2.0f, 0.3f, -1.0f},
                        {2.0f, -0.3f, -1.0f}, {0.3f, 0.2f, 1.0f},   {-0.3f, -0.2f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enemy at " << c.enemyX << ", spine at +" << c.spineDx);
    makeWorld();
    open(2);
    EnemyCharacter* enemy = enemyAt(c.enemyX);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(EnemyCharacter::blowFor(c.enemyX, c.enemyX + c.spineDx).side, c.side);
    const int bones = gm()->BoneCount();
    putSpineAt(enemy->transform().position() + eng::Vec3(c.spineDx, 0.8f, 0.0f));
    step();
    ASSERT_TRUE(enemy->isAttaking);
    eng::Rigidbody* spine = player()->spine->getComponent<eng::Rigidbody>();
    int f = 0;
    for (; f < 120 && gm()->BoneCount() == bones; ++f) step();
    EXPECT_GE(f, 25) << "the blow comes half a second in";
    EXPECT_EQ(gm()->BoneCount(), bones - 1) << "one bone";
    EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);
    EXPECT_GT(spine->velocity().x * c.side, 5.0f);
    EXPECT_GT(spine->velocity().y, 5.0f);
    // It turns back and may strike again only once the turn is done.
    step(90);
    EXPECT_FALSE(enemy->isAttaking);
  }
}

TEST_F(Enemies, ARagdollBelowOrOutOfReachIsNotStruck) {
  open(2);
  EnemyCharacter* enemy = enemyAt(-2.0f);
  ASSERT_NE(enemy, nullptr);
  const eng::Vec3 e = enemy->transform().position();
  for (const eng::Vec3 offset :
       {eng::Vec3(0.3f, -0.5f, 0.0f), eng::Vec3(0.0f, -1.0f, 0.0f), eng::Vec3(1.0f, 0.9f, 0.0f)}) {
    putSpineAt(e + offset);
    step(40);
    EXPECT_FALSE(enemy->isAttaking) << offset.x << ", " << offset.y;
    EXPECT_EQ(gm()->BoneCount(), game::kBoneCount);
  }
}

TEST_F(Enemies, AnEnemyDueStandsAboveTheSpineAndAReplayPutsItOnTheSamePlatform) {
  prefs->setInt("_spawnEnemy", 1);
  // As the level's load would (the platforms are added after it): the choice once, then
  // the stored one on each replay.
  const auto reload = [&] {
    world->loadSceneNow(firstScene);
    step(5);
  };
  open(4, false);
  const int index = prefs->getInt("enemy_plateform_name", -1);
  ASSERT_GE(index, 0);
  std::vector<PlateformScript*> list = platforms();
  ASSERT_LT(index, static_cast<int>(list.size()));
  EXPECT_TRUE(list[static_cast<size_t>(index)]->hasPlateformEnemyChar);
  EXPECT_GT(list[static_cast<size_t>(index)]->top().y, player()->spine->transform().position().y);
  std::vector<EnemyCharacter*> enemies = world->findObjectsOfType<EnemyCharacter>();
  ASSERT_EQ(enemies.size(), 1u);
  const eng::Vec3 where = enemies[0]->transform().position();

  for (int replay = 0; replay < 2; ++replay) {
    reload();
    enemies = world->findObjectsOfType<EnemyCharacter>();
    ASSERT_EQ(enemies.size(), 1u);
    EXPECT_LT(glm::distance(enemies[0]->transform().position(), where), 1e-3f);
    EXPECT_EQ(prefs->getInt("enemy_plateform_name", -1), index);
  }

  // A stored platform the room no longer has places none.
  prefs->setInt("enemy_plateform_name", 99);
  reload();
  EXPECT_TRUE(world->findObjectsOfType<EnemyCharacter>().empty());
  // No enemy due, none placed.
  prefs->setInt("_spawnEnemy", 0);
  prefs->setInt("enemy_plateform_name", -1);
  world->loadSceneNow(firstScene);
  step(5);
  EXPECT_TRUE(world->findObjectsOfType<EnemyCharacter>().empty());
}

}  // namespace
