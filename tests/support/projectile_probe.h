// Tells whether a projectile met a bone, apart from the contact events the game hears:
// before each physics step the probe sweeps the projectile's sphere along its velocity, the
// way the physics' continuous collision does, and after the step it sees whether the
// projectile was turned aside. One turned aside where its sweep found a body part with a
// bone met that bone; the game must have heard a contact by then. Shared by the weapon tests
// and the weapon_hold measurement, so both count the same way.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/weapons/BulleteAndKnife.h"

namespace probes {

// What one projectile did; kept by the run, as the projectile goes soon after a hit.
struct ProjectileRecord {
  bool metBone = false;     // its own sweep and turn found a body part with a bone
  bool metUnheard = false;  // ... having heard no contact by then
  bool heardBone = false;   // a contact heard with a body part with a bone
  bool heardAny = false;
  int projectileContacts = 0;  // contacts with other projectiles
};

class ProjectileProbe : public eng::Component {
  ENG_COMPONENT(ProjectileProbe)
 public:
  std::vector<ProjectileRecord>* records = nullptr;
  size_t index = 0;

  void fixedUpdate() override {
    auto* rb = object().getComponent<eng::Rigidbody>();
    const auto* sphere = object().getComponent<eng::SphereCollider>();
    auto* physics = world().get<eng::Physics>();
    if (!rb || !sphere || !physics) return;
    const eng::Vec3 v = rb->velocity();
    if (predicted_ && glm::length(v - last_) > 0.25f * glm::length(last_) &&
        predicted_->find("bone")) {
      record().metBone = true;
      // What turned it may be a broken-off piece lying on the limb: any contact will do.
      record().metUnheard = record().metUnheard || !record().heardAny;
    }
    predicted_ = eng::Ref<eng::Object>();
    last_ = v;
    const float speed = glm::length(v);
    if (speed < 1.0f) return;  // not fired yet: its first push comes in this step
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
    if (!c.object) return;
    if (c.object->getComponent<game::BulleteAndKnife>()) ++record().projectileContacts;
    if (c.object->find("bone")) record().heardBone = true;
  }

 private:
  ProjectileRecord& record() { return (*records)[index]; }
  eng::Ref<eng::Object> predicted_;
  eng::Vec3 last_{0.0f};
};

}  // namespace probes
