// The bonus-hit level's gallows: the controlled ragdoll hangs limp by its head from a hinge,
// a punching bag whose every hit pays, while the outline of the shared weapon material
// pulses.
//
// Lifecycle:
//   start      hangs the controlled character (setCharacterstastitics).
//   update     the outline pulse: "_Outline" ramps from 0 to 1.5 and snaps back; the rope
//              is drawn from the hinge to the head.
// gameManager hangs the new character again when the player switches characters on a
// bonus-hit level.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace eng {
class LineRenderer;
}

namespace game {

class Player;

class BonusLevelHanger : public eng::Component {
  ENG_COMPONENT(BonusLevelHanger)
 public:
  /// How far the character is lifted before it is hung, world units.
  static constexpr float kLift = 2.0f;
  /// The character whose head needs an anchor of its own, and that anchor (local to its
  /// head's body).
  static constexpr int kOwnAnchorCharacter = 21;
  static constexpr eng::Vec3 kOwnAnchor{0.0f, -0.22f, 0.0f};
  /// The outline width at hanging, and where its pulse snaps back to 0.
  static constexpr float kHungOutline = 5.0f;
  static constexpr float kPulseTop = 1.5f;

  /// The hinge the ragdoll hangs from.
  eng::Ref<eng::HingeJoint> joint;
  /// Optional: drawn from the hinge to the head while it hangs.
  eng::Ref<eng::LineRenderer> rope;
  /// Phase of the outline pulse, 0..1.5 s.
  float glowTime = 0.0f;

  /// Hangs the controlled character from `joint` by its head: lifts it, connects the
  /// head's body, puts its hint hand on the "Weapon" layer, makes it limp and widens the
  /// outline. Nothing without a character, a joint or a head.
  void setCharacterstastitics();
  /// The character hung last (empty when it went).
  Player* hungPlayer() const { return hung_.get(); }

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Ref<Player> hung_;
};

}  // namespace game
