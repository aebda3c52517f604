// Every gun's bullets against the ragdoll's bones on the real content: a bullet that meets a
// bone is a hit, and a shotgun's pellets never touch one another.
//
// Whether a bullet met a bone is told apart from the contact events the game hears: before
// each physics step the probe sweeps the bullet's sphere along its velocity, the way the
// physics' continuous collision does, and after the step it sees whether the bullet was
// turned aside. A bullet turned aside where its sweep found a body part with a bone met that
// bone; the game must have heard a contact by then.
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/weapons/BulleteAndKnife.h"
#include "game/weapons/Guns.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

// What one bullet did; kept by the test, as the bullet goes soon after a hit.
struct BulletRecord {
  // It met a body part with a bone (by its own sweep and turn), having heard no contact by
  // then; it heard one; its contacts with other projectiles.
  bool metBone = false;
  bool metUnheard = false;
  bool heardAny = false;
  int projectileContacts = 0;
};

class BulletProbe : public eng::Component {
  ENG_COMPONENT(BulletProbe)
 public:
  std::vector<BulletRecord>* records = nullptr;
  size_t index = 0;

  void fixedUpdate() override {
    auto* rb = object().getComponent<eng::Rigidbody>();
    auto* physics = world().get<eng::Physics>();
    if (!rb || !physics) return;
    const eng::Vec3 v = rb->velocity();
    const float speed = glm::length(v);
    if (predicted_ && glm::length(v - lastVelocity_) > 0.25f * glm::length(lastVelocity_) &&
        predicted_->find("bone")) {
      record().metBone = true;
      // What turned it may be a broken-off piece lying on the limb: any contact will do.
      record().metUnheard = record().metUnheard || !record().heardAny;
    }
    predicted_ = eng::Ref<eng::Object>();
    lastVelocity_ = v;
    if (speed < 1.0f) return;  // not fired yet: its first push comes in this step
    const auto* sphere = object().getComponent<eng::SphereCollider>();
    const float radius = sphere->radius * transform().lossyScale().x;
    const float dt = world().time().fixedDeltaTime;
    for (const eng::RaycastHit& hit :
         physics->sphereCastAll(transform().position(), radius, v, speed * dt + 0.02f)) {
      eng::Object* o = hit.object();
      if (o == &object() || o->getComponent<game::BulleteAndKnife>()) continue;
      predicted_ = eng::Ref<eng::Object>(o);
      break;
    }
  }
  void onCollisionEnter(const eng::Collision& c) override {
    record().heardAny = true;
    if (c.object && c.object->getComponent<game::BulleteAndKnife>()) ++record().projectileContacts;
  }

 private:
  BulletRecord& record() { return (*records)[index]; }
  eng::Ref<eng::Object> predicted_;
  eng::Vec3 lastVelocity_{0.0f};
};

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
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,8,9,10,11");
    openGame(30);
    gm()->startGame();
    step(40);
    ASSERT_TRUE(state().gameStarted);
    gm()->DEV_SelectWeapon(c.id);
    step(2);
    ASSERT_TRUE(gm()->currentWeapone && gm()->currentWeapone->getComponent<game::Guns>());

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
