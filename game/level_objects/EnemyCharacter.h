// An enemy figure standing on a platform. When the ragdoll comes within reach from above,
// it turns to the side it will knock the ragdoll to, swings (its animator's "attack"), and
// half a second later knocks the ragdoll up and sideways and breaks one bone; then it turns
// back and settles on its spot. A ragdoll below it is never struck.
//
// Lifecycle:
//   update   the watch: within kReach of the spine, with the spine above, and no attack
//            running, it starts Attack().
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"

namespace eng {
class Animator;
}

namespace game {

class Player;

class EnemyCharacter : public eng::Component {
  ENG_COMPONENT(EnemyCharacter)
 public:
  /// How close the spine must come, world units.
  static constexpr float kReach = 1.2f;
  /// The blow's impulse on the spine: (side + up) times this, N*s.
  static constexpr float kBlow = 600.0f;
  /// Beyond this distance from the middle of the room, an enemy knocks towards the middle.
  static constexpr float kSideX = 1.0f;
  /// The facing angles (about y) when knocking towards +x and towards -x.
  static constexpr float kFaceRight = -30.0f;
  static constexpr float kFaceLeft = 10.0f;

  /// The figure's animator, with the triggers "attack" (the wind-up, once it has turned)
  /// and "strike" (the blow itself).
  eng::Ref<eng::Animator> anim;
  /// An attack is running.
  bool isAttaking = false;

  /// The side an enemy at world x `enemyX` knocks a spine at world x `spineX` towards (+1
  /// or -1), and the angle it faces meanwhile.
  struct Blow {
    float side;
    float angle;
  };
  static Blow blowFor(float enemyX, float spineX);

  /// The attack sequence (a routine on this enemy).
  eng::Routine Attack();

  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  Player* target() const;
};

}  // namespace game
