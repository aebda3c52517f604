// Using the weapons on the real content: a gun grabbed by the next touch that follows
// the finger and fires at the nearest bone, the bullets' shared bone-hit cooldown, the
// thrown weapons and the knife that sticks, the melee weapon swung through the bone
// dragger, and a body part dragged by the finger.
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/weapons/BulleteAndKnife.h"
#include "game/weapons/Guns.h"
#include "game/weapons/pickWeapone.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

const int kPistol = weaponId("Pistol");
const int kBat = weaponId("Bat");
const int kNuke = weaponId("Nuke");
const int kKnives = weaponId("Knives");

class WeaponUse : public GameFixture {
 public:
  gameManager* play(int level) {
    prefs->setInt("level", level);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,8,9,10,11,12");
    openGame(30);
    gameManager* m = gm();
    m->startGame();
    step(40);
    EXPECT_TRUE(state().gameStarted);
    return m;
  }
  eng::Camera& cam() { return *eng::Camera::main(*world); }
  eng::Vec2 screenOf(eng::Vec3 p) { return eng::Vec2(cam().worldToScreenPoint(p)); }
  int count(const char* type) {
    int n = 0;
    for (eng::Object* o : world->allObjects())
      for (const auto& c : o->components())
        if (std::string(c->typeName()) == type && o->activeInHierarchy()) ++n;
    return n;
  }
  std::vector<game::BulleteAndKnife*> projectiles() {
    std::vector<game::BulleteAndKnife*> out;
    for (eng::Object* o : world->allObjects())
      if (auto* p = o->getComponent<game::BulleteAndKnife>()) out.push_back(p);
    return out;
  }
  eng::Object& joint(int bone) {
    return player()->configureJoints[static_cast<size_t>(bone)]->object();
  }
  /// Steps `frames` frames and counts the projectiles that appeared, frame by frame.
  std::vector<int> shotsEachFrame(int frames, float dt) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
      world->run(1, dt);
      int fresh = 0;
      for (game::BulleteAndKnife* p : projectiles()) {
        bool known = false;
        for (const auto& r : seen_) known = known || r.get() == &p->object();
        if (!known) {
          seen_.emplace_back(&p->object());
          ++fresh;
        }
      }
      out.push_back(fresh);
    }
    return out;
  }
  std::vector<eng::Ref<eng::Object>> seen_;
  game::Guns* gun() {
    return gm()->weapons().currentWeapone
               ? gm()->weapons().currentWeapone->getComponent<game::Guns>()
               : nullptr;
  }
};

// ---- Guns -------------------------------------------------------------------------------

TEST_F(WeaponUse, ATouchAnywhereGrabsTheWaitingGunWhichFollowsTheFingerAndFiresFromTheNextFrame) {
  gameManager* m = play(5);
  m->DEV_SelectWeapon(kPistol);
  step(2);
  game::Guns* g = gun();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->isFire);
  const float spineZ = player()->spine->transform().position().z;
  EXPECT_NEAR(g->transform().position().z, spineZ, 1e-4f);

  // Well inside the clamp box, left of the player.
  const eng::Vec3 target(-2.0f, 1.5f, spineZ);
  const eng::Vec2 finger = screenOf(target);
  const int64_t f = world->time().frameCount;
  script->at(f + 1).down(finger);
  step();
  EXPECT_TRUE(g->isFire);
  EXPECT_TRUE(g->gunCollider->isTrigger);
  EXPECT_TRUE(state().isWeaponPicked);
  EXPECT_NEAR(g->transform().position().x, target.x, 0.02f);
  EXPECT_NEAR(g->transform().position().y, target.y, 0.02f);
  EXPECT_EQ(projectiles().size(), 0u);
  // The muzzle points at the nearest joint with a bone.
  const eng::Vec3 muzzle = g->bulleteDirection[1]->transform().position();
  const eng::Vec3 aim = player()->getNearestPoint(muzzle)->position() - g->transform().position();
  EXPECT_GT(glm::dot(glm::normalize(aim), g->transform().forward()), 0.999f);

  // Far outside the room: held at the clamp box's corner.
  script->at(f + 2).move(screenOf({-30.0f, 40.0f, spineZ}));
  step(20);
  EXPECT_FLOAT_EQ(g->transform().position().x, g->xClamp.x);
  EXPECT_FLOAT_EQ(g->transform().position().y, g->yClamp.y);
  EXPECT_GT(projectiles().size(), 0u);
  EXPECT_FALSE(player()->lineRenderer->enabled());

  // Lifting the finger destroys the gun; the next drag shows the aim line again.
  const int64_t r = world->time().frameCount;
  script->at(r + 1).up(screenOf({-30.0f, 40.0f, spineZ}));
  step(2);
  EXPECT_FALSE(m->weapons().currentWeapone);
  EXPECT_FALSE(state().isWeaponPicked);
  EXPECT_EQ(m->weapons().selectedWeaponeId, kPistol);
  script->at(r + 4).down(screenOf({1.0f, 0.0f, spineZ}));
  script->at(r + 5).move(screenOf({1.2f, 0.3f, spineZ}));
  step(4);
  EXPECT_TRUE(player()->lineRenderer->enabled());
}

// With shots 0.1 s apart and frames of 0.04 s, t passes 0.1 only every third frame.
TEST_F(WeaponUse, ShotsLeaveOnEveryThirdFrameAtATenthOfASecondWithFramesOfFortyMilliseconds) {
  gameManager* m = play(5);
  m->DEV_SelectWeapon(kPistol);
  step(2);
  game::Guns* g = gun();
  ASSERT_NE(g, nullptr);
  g->bulleteFireTime = 0.1f;
  const int64_t f = world->time().frameCount;
  script->at(f + 1).down(screenOf({-2.0f, 2.0f, 0.0f}));
  EXPECT_EQ(shotsEachFrame(1, 0.04f), std::vector<int>{0});  // the grab
  EXPECT_EQ(shotsEachFrame(9, 0.04f), (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST_F(WeaponUse, TheWeaponPanelKeepsAWaitingGunWaitingButDoesNotStopAHeldOne) {
  gameManager* m = play(5);
  m->DEV_SelectWeapon(kPistol);
  step(2);
  m->OpenCloseWeaponeMenu();
  const int64_t f = world->time().frameCount;
  script->at(f + 1).down(screenOf({-2.0f, 2.0f, 0.0f}));
  script->at(f + 2).up(screenOf({-2.0f, 2.0f, 0.0f}));
  step(4);
  ASSERT_TRUE(m->weapons().currentWeapone);
  EXPECT_FALSE(gun()->isFire);

  m->OpenCloseWeaponeMenu();
  step(5);
  script->at(world->time().frameCount + 1).down(screenOf({-2.0f, 2.0f, 0.0f}));
  step(2);
  ASSERT_TRUE(gun()->isFire);
  m->OpenCloseWeaponeMenu();
  int shots = 0;
  for (int n : shotsEachFrame(40, kFrame)) shots += n;
  EXPECT_GE(shots, 2);
  EXPECT_TRUE(gun()->isFire);
}

// After the last bone the gun turns to the nearest mini player; with none it keeps to
// the nearest joint that has a "bone" child, broken or not.
TEST_F(WeaponUse, AfterTheLastBoneTheGunAimsAtTheNearestMiniPlayer) {
  gameManager* m = play(5);
  m->DEV_SelectWeapon(kPistol);
  step(2);
  game::Player* p = player();
  std::vector<eng::Vec3> at = {{-3.0f, 5.0f, 0.0f}, {-1.5f, 4.0f, 0.0f}};
  std::vector<game::MiniRagdollPlayer*> minis;
  for (eng::Vec3 pos : at) {
    eng::Object* root = world->createObject("MiniPlayer");
    auto* mini = root->addComponent<game::MiniRagdollPlayer>();
    for (int i = 0; i < 11; ++i) {
      std::string name = "b";
      name += std::to_string(i);
      eng::Object* b = world->createObject(name, root);
      b->transform().setPosition(pos);
      mini->bons.emplace_back(b);
    }
    state().addMiniPlayer(mini);
    minis.push_back(mini);
  }
  EXPECT_EQ(p->getNearestMiniPlayer({-1.0f, 4.0f, 0.0f}), at[1]);
  EXPECT_EQ(p->getNearestMiniPlayer({-3.0f, 6.0f, 0.0f}), at[0]);

  script->at(world->time().frameCount + 1).down(screenOf({-2.0f, 3.0f, 0.0f}));
  state().setBoneCount(0);
  step(2);
  game::Guns* g = gun();
  ASSERT_NE(g, nullptr);
  const eng::Vec3 muzzle = g->bulleteDirection[1]->transform().position();
  const eng::Vec3 want =
      glm::normalize(p->getNearestMiniPlayer(muzzle) - g->transform().position());
  EXPECT_GT(glm::dot(want, g->transform().forward()), 0.999f);

  // The list empties with the run going on (no level completion to end it here).
  state().setMiniPlayerListener({}, nullptr);
  for (auto* mini : minis) state().removeMiniPlayer(mini);
  step();
  const eng::Vec3 joint = p->getNearestPoint(muzzle)->position();
  EXPECT_GT(glm::dot(glm::normalize(joint - g->transform().position()), g->transform().forward()),
            0.999f);
}

TEST_F(WeaponUse, TheNearestPointSkipsJointsWithoutABoneAndFallsBackToTheFirst) {
  play(5);
  game::Player* p = player();
  const eng::Vec3 head = joint(8).transform().position();
  EXPECT_EQ(p->getNearestPoint(head + eng::Vec3(0.01f, 0, 0)), &joint(8).transform());
  // A joint whose bone child has gone counts no more.
  joint(8).find("bone")->setParent(nullptr);
  EXPECT_NE(p->getNearestPoint(head), &joint(8).transform());
  for (int i = 0; i < 11; ++i)
    if (eng::Object* b = joint(i).find("bone")) b->setParent(nullptr);
  EXPECT_EQ(p->getNearestPoint(head), &joint(0).transform());
}

// ---- Projectiles ------------------------------------------------------------------------

// Two bullets hitting bones a second apart: only the first breaks, and its break starts the
// cooldown its ammunition carries; once live projectiles have run that down a bullet breaks
// again.
TEST_F(WeaponUse, ABreakStartsItsAmmunitionsCooldownWhichOnlyLiveProjectilesRunDown) {
  gameManager* m = play(5);
  state().fallPlayerTime = -0.1f;
  float cooldown = 0.0f;
  auto shootAt = [&](int bone) {
    eng::Object* b = content->instantiate("Weapons/Ammo/Pistol", *world);
    const eng::Vec3 target = joint(bone).transform().position();
    b->transform().setPosition(target + eng::Vec3(0.0f, 0.0f, -0.35f));
    auto* bullet = b->getComponent<game::BulleteAndKnife>();
    cooldown = bullet->boneHitCooldown;
    bullet->Fire({0.0f, 0.0f, 1.0f});
  };
  shootAt(6);
  step(20);
  EXPECT_EQ(m->BoneCount(), 10);
  // Less what the bullet itself ran down in the 0.05 s it stays after its hit.
  EXPECT_GT(cooldown, 0.1f);
  EXPECT_LE(state().fallPlayerTime, cooldown);
  EXPECT_GT(state().fallPlayerTime, cooldown - 0.1f);
  EXPECT_TRUE(state().isbreakByWeapon);
  EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);
  step(40);
  shootAt(9);
  step(20);
  EXPECT_EQ(m->BoneCount(), 10);
  // No projectile alive: the cooldown waits. A live one runs it down.
  for (auto* p : projectiles()) world->destroy(&p->object());
  step();
  const float waiting = state().fallPlayerTime;
  step(150);  // the x-ray shot of the first break is over too
  EXPECT_FLOAT_EQ(state().fallPlayerTime, waiting);
  state().fallPlayerTime = 0.01f;
  // At a bone still whole, wherever the limp body lies now.
  int whole = 0;
  auto isWhole = [&](int i) {
    const eng::Object* b = joint(i).find("bone");
    return b && b->activeSelf();
  };
  while (whole < 10 && !isWhole(whole)) ++whole;
  shootAt(whole);
  step(20);
  EXPECT_EQ(m->BoneCount(), 9);
}

// A knife that hits a wall sticks and goes 0.5 s later; a bullet goes after 0.05 s.
TEST_F(WeaponUse, AKnifeSticksInTheWallABulletJustDisappears) {
  gameManager* m = play(5);
  eng::Object* wall = m->spawnedLevel->find("room/wall-Left");
  ASSERT_NE(wall, nullptr);
  const float wallX = wall->transform().position().x;
  auto launch = [&](const char* path, float y) {
    eng::Object* o = content->instantiate(path, *world);
    o->transform().setPosition({wallX + 1.5f, y, 0.0f});
    auto* rb = o->getComponent<eng::Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({-15.0f, 0.0f, 0.0f});
    return eng::Ref<eng::Object>(o);
  };
  eng::Ref<eng::Object> knife = launch("Weapons/Knives", 4.0f);
  eng::Ref<eng::Object> bullet = launch("Weapons/Ammo/Pistol", 6.0f);
  int frames = 0;
  while (knife && knife->parent() == nullptr && frames < 30) {
    step();
    ++frames;
  }
  ASSERT_TRUE(knife);
  bool inWall = false;
  for (eng::Object* o = knife->parent(); o; o = o->parent()) inWall = inWall || o == wall;
  EXPECT_TRUE(inWall);
  EXPECT_TRUE(knife->getComponent<eng::Rigidbody>()->isKinematic);
  EXPECT_FALSE(knife->getComponent<eng::Collider>()->enabled());
  step(8);
  EXPECT_FALSE(bullet);
  EXPECT_TRUE(knife);
  step(18);
  EXPECT_TRUE(knife);
  step(8);
  EXPECT_FALSE(knife);
}

// ---- Throwing ---------------------------------------------------------------------------

// A tap spawns the copy where it lands, inside the room: a tap at a screen edge lies beyond
// a wall (or under the floor) at the copy's depth. The push still runs from the tapped
// point toward the spine.
TEST_F(WeaponUse, AThrowSpawnsAtTheTapInsideTheRoomAndPushesTowardTheSpine) {
  struct Case {
    const char* where;
    eng::Vec2 share;  // of the screen's width and height, y down
  };
  for (const Case& c :
       {Case{"inside", {0.3f, 0.55f}}, Case{"left edge", {0.0f, 0.5f}},
        Case{"right edge", {1.0f, 0.4f}}, Case{"low", {0.2f, 0.9f}}, Case{"top", {0.7f, 0.0f}}}) {
    SCOPED_TRACE(c.where);
    makeWorld();
    gameManager* m = play(12);
    m->setCOINS(1000);
    m->OpenCloseWeaponeMenu();
    m->SelectWeapon(weaponId("Grenade"));
    step(5);
    const eng::Vec2 tap = c.share * eng::Vec2(1079.0f, 1919.0f - 160.0f);  // above the banner
    const int before = count("Rigidbody");
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(tap);
    script->at(f + 2).up(tap);
    step(2);  // thrown in the frame of the release; pushed in the next step
    eng::Object* copy = nullptr;
    for (eng::Object* o : world->allObjects())
      if (o->name() == "Grenade" && o->parent() == nullptr) copy = o;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count("Rigidbody"), before + 1);
    const eng::Vec3 at = copy->transform().position();
    const game::LevelState& room = state();
    EXPECT_GT(at.x, room.xBounds.x + 0.4f);
    EXPECT_LT(at.x, room.xBounds.y - 0.4f);
    EXPECT_GT(at.y, room.yBounds.y + 0.4f);
    EXPECT_LT(at.y, room.yBounds.x - 0.4f);
    const eng::Vec3 tapped =
        cam().screenToWorldPoint(eng::Vec3(tap, at.z - cam().transform().position().z));
    if (std::string(c.where) != "inside") continue;
    // Where nothing stands in its way, the push runs from the tap toward the spine.
    EXPECT_NEAR(at.x, tapped.x, 0.05f);
    EXPECT_NEAR(at.y, tapped.y, 0.05f);
    step();
    const eng::Vec3 v = copy->getComponent<eng::Rigidbody>()->velocity();
    const eng::Vec3 d = player()->spine->transform().position() - player()->startPos;
    EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(d)), 0.95f);
  }
}

TEST_F(WeaponUse, TheNukeDropsStraightDownFromAboveTheScreen) {
  gameManager* m = play(30);
  m->setCOINS(1000);
  m->OpenCloseWeaponeMenu();
  m->SelectWeapon(kNuke);
  step(5);
  const float x = player()->spine->transform().position().x;
  const eng::Vec2 tap = screenOf({x, 1.0f, 0.0f});
  const float topY = cam().screenToWorldPoint(eng::Vec3(0.0f, 0.0f, cam().nearClipPlane)).y;
  const int64_t f = world->time().frameCount;
  script->at(f + 1).down(tap);
  script->at(f + 2).up(tap);
  step(2);
  eng::Object* copy = nullptr;
  for (eng::Object* o : world->allObjects())
    if (o->name() == "Nuke" && o->parent() == nullptr) copy = o;
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->transform().position().x, x, 0.05f);
  EXPECT_NEAR(copy->transform().position().y, topY + 2.0f, 1e-3f);
  step();
  const eng::Vec3 v = copy->getComponent<eng::Rigidbody>()->velocity();
  EXPECT_LT(v.y, -1.0f);
  EXPECT_NEAR(v.x, 0.0f, 0.05f);
}

TEST_F(WeaponUse, ThrownKnivesFlyAtTheNearestBone) {
  gameManager* m = play(5);
  m->setCOINS(100);
  m->OpenCloseWeaponeMenu();
  m->SelectWeapon(kKnives);
  step(5);
  const int bones = m->BoneCount();
  state().fallPlayerTime = -1.0f;
  const eng::Vec3 spine = player()->spine->transform().position();
  const eng::Vec2 tap = screenOf(spine + eng::Vec3(-3.0f, 1.0f, 0.0f));
  const int64_t f = world->time().frameCount;
  script->at(f + 1).down(tap);
  script->at(f + 2).up(tap);
  step(60);
  EXPECT_LT(m->BoneCount(), bones);
}

// ---- Melee --------------------------------------------------------------------------------

TEST_F(WeaponUse, AMeleeWeaponIsGrabbedByTheNextTouchButNotThroughAnOpenPanel) {
  gameManager* m = play(5);
  m->DEV_SelectWeapon(kBat);
  step(30);
  auto* bat = m->weapons().currentWeapone->getComponent<game::pickWeapone>();
  ASSERT_NE(bat, nullptr);
  m->OpenCloseWeaponeMenu();
  const eng::Vec2 at = screenOf({-1.0f, 2.0f, 0.0f});
  script->at(world->time().frameCount + 1).down(at);
  script->at(world->time().frameCount + 2).up(at);
  step(3);
  EXPECT_FALSE(bat->isPickWeapon);
  m->OpenCloseWeaponeMenu();
  step(5);
  script->at(world->time().frameCount + 1).down(at);
  step(2);
  EXPECT_TRUE(bat->isPickWeapon);
  EXPECT_TRUE(m->draggerHolds());
  // Held by its grip body: the grip and the weapon move to layer 11.
  EXPECT_EQ(bat->object().layer(), 11);
  // Swung to the finger's side while held; the release drops it and its grip goes.
  script->at(world->time().frameCount + 1).move(screenOf({-2.5f, 3.0f, 0.0f}));
  step(20);
  EXPECT_LT(bat->transform().position().x, -1.0f);
  eng::Ref<eng::Object> grip = bat->pickPoint;
  script->at(world->time().frameCount + 1).up(screenOf({-2.5f, 3.0f, 0.0f}));
  step(2);
  EXPECT_FALSE(grip);
  EXPECT_FALSE(m->draggerHolds());
  EXPECT_TRUE(bat->isPickWeapon);
}

// The contact rules: only while dragged, and one mini player per 0.2 s.
TEST_F(WeaponUse, MeleeHitsBreakOnlyWhileDraggedAndMiniPlayersOnePerFifthOfASecond) {
  gameManager* m = play(5);
  m->DEV_SelectWeapon(kBat);
  step(5);
  auto* bat = m->weapons().currentWeapone->getComponent<game::pickWeapone>();
  ASSERT_NE(bat, nullptr);
  auto contact = [&](eng::Object& o) {
    eng::Collision c;
    c.object = &o;
    c.collider = o.getComponent<eng::Collider>();
    bat->onCollisionEnter(c);
  };
  // Not dragged: nothing.
  contact(joint(8));
  EXPECT_EQ(m->BoneCount(), 11);

  script->at(world->time().frameCount + 1).down(screenOf({-1.0f, 2.0f, 0.0f}));
  step(2);
  ASSERT_TRUE(m->draggerHolds());
  std::vector<game::MiniRagdollPlayer*> minis;
  for (int k = 0; k < 2; ++k) {
    eng::Object* root = world->createObject("MiniPlayer");
    eng::Object* body = world->createObject("body", root);
    body->addComponent<eng::BoxCollider>();
    auto* mini = root->addComponent<game::MiniRagdollPlayer>();
    minis.push_back(mini);
  }
  contact(*minis[0]->object().children()[0]);
  contact(*minis[1]->object().children()[0]);
  EXPECT_TRUE(minis[0]->isDestroyable);
  EXPECT_FALSE(minis[1]->isDestroyable);
  step(15);  // past 0.2 s
  contact(*minis[1]->object().children()[0]);
  EXPECT_TRUE(minis[1]->isDestroyable);

  contact(joint(8));
  EXPECT_EQ(m->BoneCount(), 10);
  EXPECT_TRUE(state().isbreakByWeapon);
  EXPECT_GT(haptics->lightImpacts(), 0);
  EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);

  // Within the bat's cooldown a hit is felt but breaks nothing; after it, it breaks.
  ASSERT_GT(bat->boneHitCooldown, 0.0f);
  const int felt = haptics->lightImpacts();
  const double broke = world->time().time;
  contact(joint(5));
  EXPECT_EQ(m->BoneCount(), 10);
  EXPECT_GT(haptics->lightImpacts(), felt);
  while (world->time().time - broke < bat->boneHitCooldown + 0.05) step(1);
  ASSERT_TRUE(m->draggerHolds());
  contact(joint(5));
  EXPECT_EQ(m->BoneCount(), 9);
}

// ---- The bone dragger --------------------------------------------------------------------

// A dragged forearm pulls the body up; the release lets it stand again (limp on a
// bonus-hit level); lifting the finger with nothing held changes nothing.
TEST_F(WeaponUse, ADraggedArmPullsTheBodyAndAReleasedOneLetsItStandAgain) {
  gameManager* m = play(5);
  ASSERT_TRUE(m->boneDragger);
  game::Player* p = player();
  // A touchable forearm (the characters carry none: its own simple break on obstacles
  // would bypass the break rules of ordinary play).
  eng::Object& hand = joint(7);
  hand.addComponent<game::pickBone>()->pickPoint = &hand;

  script->at(world->time().frameCount + 1).down(screenOf({3.0f, 3.0f, 0.0f}));
  script->at(world->time().frameCount + 2).up(screenOf({3.0f, 3.0f, 0.0f}));
  step(3);
  EXPECT_FALSE(m->draggerHolds());
  EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kAlive);

  const eng::Vec3 spine0 = p->spine->transform().position();
  const eng::Vec3 grab = hand.transform().position();
  const int64_t f = world->time().frameCount;
  script->at(f + 1).down(screenOf(grab));
  script->at(f + 2).drag(screenOf(grab), screenOf(grab + eng::Vec3(0.0f, 0.8f, 0.0f)), 20);
  step(12);
  EXPECT_TRUE(m->draggerHolds());
  EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kDead);
  step(20);
  EXPECT_GT(p->spine->transform().position().y, spine0.y + 0.2f);
  EXPECT_NEAR(m->boneDragger->transform().position().z, p->spine->transform().position().z, 1e-3f);
  script->at(world->time().frameCount + 1).up(screenOf(grab + eng::Vec3(0.0f, 0.8f, 0.0f)));
  step(2);
  EXPECT_FALSE(m->draggerHolds());
  EXPECT_EQ(p->puppetState(), eng::PuppetMaster::kAlive);
  EXPECT_FLOAT_EQ(p->puppet->pinWeight, 0.6f);
}

}  // namespace
