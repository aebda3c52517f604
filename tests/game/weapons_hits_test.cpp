// Every gun's bullets against the ragdoll's bones on the real content: a bullet that meets a
// bone is a hit, and a shotgun's pellets never touch one another (the probe that tells a met
// bone apart from a heard contact: tests/support/projectile_probe.h).
#include <string>
#include <vector>

#include "game/weapons/BulleteAndKnife.h"
#include "game/weapons/Guns.h"
#include "tests/game/game_fixture.h"
#include "tests/support/projectile_probe.h"

namespace {

using game::gameManager;

using BulletRecord = probes::ProjectileRecord;
using BulletProbe = probes::ProjectileProbe;

class WeaponHits : public GameFixture {};

TEST_F(WeaponHits, EveryBulletThatMeetsABoneIsAHitAndPelletsNeverTouchPellets) {
  struct Case {
    const char* name;
    int id;
    int minBullets;  // fired in the hold
  };
  const Case cases[] = {
      {"pistol", 0, 8},
      {"shotgun", 2, 15},
      {"machine gun", 9, 20},
      {"minigun", 11, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeWorld();
    eng::Random::shared().seed(12345);
    prefs->setInt("level", 5);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,8,9,10,11,12");
    openGame(30);
    gm()->startGame();
    step(40);
    ASSERT_TRUE(state().gameStarted);
    gm()->DEV_SelectWeapon(c.id);
    step(2);
    ASSERT_TRUE(gm()->weapons().currentWeapone &&
                gm()->weapons().currentWeapone->getComponent<game::Guns>());

    // Held up beside the body for 2.5 s: the gun keeps its muzzle on the nearest bone.
    eng::Camera* cam = eng::Camera::main(*world);
    const eng::Vec3 spine = player()->spine->transform().position();
    const eng::Vec2 finger(cam->worldToScreenPoint(spine + eng::Vec3(-2.2f, 0.8f, 0.0f)));
    script->at(world->time().frameCount + 1).down(finger);
    std::vector<BulletRecord> records;
    records.reserve(1000);
    for (int f = 0; f < 150; ++f) {
      step();
      for (eng::Object* o : world->allObjects())
        if (o->getComponent<game::BulleteAndKnife>() && !o->getComponent<BulletProbe>()) {
          auto* probe = o->addComponent<BulletProbe>();
          probe->records = &records;
          probe->index = records.size();
          records.emplace_back();
        }
    }
    int met = 0, unheard = 0, touches = 0;
    for (const BulletRecord& r : records) {
      met += r.metBone;
      unheard += r.metUnheard;
      touches += r.projectileContacts;
    }
    EXPECT_GE(static_cast<int>(records.size()), c.minBullets);
    EXPECT_GE(met, 3) << "the hold must put bullets on the body";
    EXPECT_EQ(unheard, 0) << "of " << met << " bullets that met a bone";
    EXPECT_EQ(touches, 0) << "contacts between projectiles";
  }
}

}  // namespace
