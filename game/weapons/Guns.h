// A held gun. After selection it waits beside the ragdoll; the next touch that is play's
// (game/services/interface_gate.h) grabs it: it follows the finger inside a clamped box
// and the room, keeps its muzzle on the nearest bone (the nearest mini player once every
// bone is broken) and fires bullets at a fixed interval while the finger stays down. The
// release destroys it: a gun serves one touch.
//
// The bullets are BulleteAndKnife projectiles; they do the breaking.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "game/ragdoll/controlled_character.h"
#include "game/ragdoll/hit_reactions.h"
#include "game/services/roles.h"

namespace eng {
class Collider;
class ParticleSystem;
class Template;
}  // namespace eng

namespace game {

class Guns : public eng::Component {
  ENG_COMPONENT(Guns)
 public:
  /// One bullet: a BulleteAndKnife with a rigid body.
  std::shared_ptr<eng::Template> bulletTemplate;
  /// The level's controlled character (first frame).
  RoleSlot<ControlledCharacter> gm;
  /// Muzzle flash, played at every shot.
  eng::Ref<eng::ParticleSystem> fireEffect;
  /// Grab offset between the gun and the finger's world point; only z survives a hold.
  eng::Vec3 mOffset{0.0f};
  /// The gun's screen depth when the touch began.
  float mZCoord = 0.0f;
  /// Seconds between shots.
  float bulleteFireTime = 0.01f;
  /// Seconds since the last shot.
  float t = 0.0f;
  /// Entry 0 the rear, entry 1 the muzzle: shots leave the muzzle along rear -> muzzle.
  std::vector<eng::Ref<eng::Object>> bulleteDirection;
  /// The gun's own collider: a trigger while held, solid otherwise.
  eng::Ref<eng::Collider> gunCollider;
  /// World x and y the gun stays within, (minimum, maximum).
  eng::Vec2 xClamp{-4.0f, 4.0f};
  eng::Vec2 yClamp{-3.0f, 8.0f};
  /// Held and firing.
  bool isFire = false;
  /// Bullets per shot and the spread between them, degrees about the depth axis (a
  /// shotgun's pellets); 1 and 0 fire one bullet straight.
  int bulletsPerShot = 1;
  float spreadAngle = 0.0f;

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

  /// One shot from the muzzle.
  void Fire();
  /// Ends the hold as the finger's lift does: the gun is gone. Nothing unless held.
  void letGo();

 private:
  eng::Vec3 fingerWorldPoint() const;
};

}  // namespace game
