// The platforms of the rooms, the anti-stuck triggers in the room's pieces and the enemy
// figures on platforms, on the real content: the diamond above a platform, the ragdoll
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
  // The platform components as a room's ledges carry them: a PlateformScript on each ledge
  // and an anti-stuck volume inside it (the shipped rooms do not carry them yet). Added
  // before the room's first frame, so the diamonds come as they would.
  void authorPlatforms() {
    eng::Object* room = gm()->spawnedLevel->find("room");
    for (eng::Object* c : room->children()) {
      const std::string& n = c->name();
      if (n.rfind("wall-", 0) == 0 || n == "CEIL-Floor_07" || n == "Floor-Plateform" ||
          n == "glass-Front" || c->getComponent<eng::BoxCollider>() == nullptr)
        continue;
      c->addComponent<PlateformScript>();
      eng::Object* volume = world->createObject("antiStuck", c);
      volume->setLayer(world->layerFromName("Ignore Raycast"));
      volume->transform().setLocalScale(eng::Vec3(0.9f, 0.5f, 0.9f));
      volume->addComponent<eng::BoxCollider>()->isTrigger = true;
      volume->addComponent<PlateformTriggerScript>()->forceDirection = eng::Vec3(0, 1, 0);
    }
  }

  void open(int level, bool start = true) {
    prefs->setInt("level", level);
    openGame(1);
    authorPlatforms();
    step(29);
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

TEST_F(Platforms, ARagdollLyingOnALedgeGetsUpByItselfAndOnTheFloorStaysDown) {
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
  // The anti-stuck volume inside the first ledge.
  PlateformTriggerScript* ledgeTrigger() const {
    eng::Object* piece = &ledge()->object();
    return piece->find("antiStuck")->getComponent<PlateformTriggerScript>();
  }
};

TEST_F(AntiStuck, AStuckRagdollIsThrownOutAlongTheWayOutMiniPlayersSlowerPlainBodiesNot) {
  open(2);
  PlateformTriggerScript* trigger = ledgeTrigger();
  ASSERT_NE(trigger, nullptr);
  ASSERT_TRUE(trigger->col);
  trigger->forceDirection = eng::Vec3(-0.6f, 0.8f, 0.0f);  // a designer's way out
  eng::Collider& floor = *trigger->col;
  const std::string piece = trigger->object().parent()->name();
  const eng::Vec3 inside = trigger->transform().position();

  struct Case {
    const char* who;
    float factor;  // 0: not thrown
  };
  for (const Case c :
       {Case{"Players", PlateformTriggerScript::kPlayerPush},
        Case{"MiniPlayer", PlateformTriggerScript::kMiniPlayerPush}, Case{"plain body", 0.0f}}) {
    SCOPED_TRACE(c.who);
    eng::Object* body = nullptr;
    eng::Object* probe = nullptr;
    if (std::string(c.who) == "Players") {
      player()->setPuppetState(eng::PuppetMaster::kDead);
      step();
      body = player()->spine.get();
      probe = body;
    } else {
      // A body whose root is a mini player (its bons[0]) or a plain crate.
      eng::Object* root =
          world->createObject(std::string(c.who) == "MiniPlayer" ? "MiniPlayer" : "crate");
      body = world->createObject("hips", root);
      body->addComponent<eng::Rigidbody>();
      body->addComponent<eng::SphereCollider>()->radius = 0.1f;
      if (root->name() == "MiniPlayer")
        root->addComponent<game::MiniRagdollPlayer>()->bons = {eng::Ref<eng::Object>(body)};
      probe = body;
    }
    // In the middle of the ledge (the limp ragdoll whole).
    moveTo(probe, inside);
    eng::Log::get().clear();
    step(2);
    const eng::Vec3 v = probe->getComponent<eng::Rigidbody>()->velocity();
    if (c.factor == 0.0f) {
      EXPECT_TRUE(floor.enabled());
      EXPECT_LT(v.y, 1.0f);
    } else {
      EXPECT_FALSE(floor.enabled()) << "the piece lets it through";
      EXPECT_NEAR(v.x, trigger->forceDirection.x * c.factor, 0.35f);
      EXPECT_NEAR(v.y, trigger->forceDirection.y * c.factor, 0.35f);
      EXPECT_TRUE(eng::Log::get().contains(
          PlateformTriggerScript::stuckLine(piece, c.who, trigger->forceDirection)));
    }
    // Once out of the volume, the piece is solid again.
    moveTo(probe, inside + eng::Vec3(0.0f, 3.0f, 0.0f));
    step(3);
    EXPECT_TRUE(floor.enabled());
    if (std::string(c.who) != "Players") world->destroy(probe->root());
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
    step();
    authorPlatforms();
    gm()->spawnEnemyPlayer(gm()->spawnedLevel->find("room"));
    step(5);
  };
  open(4, false);
  gm()->spawnEnemyPlayer(gm()->spawnedLevel->find("room"));
  step(5);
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
  step();
  authorPlatforms();
  step(5);
  EXPECT_TRUE(world->findObjectsOfType<EnemyCharacter>().empty());
}

}  // namespace
