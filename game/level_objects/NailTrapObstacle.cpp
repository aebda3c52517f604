/*
 * Raises the nail plate with a tween on a touch and disables the pressure plate's collider.
 */
#include "game/level_objects/NailTrapObstacle.h"

#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace game {

void NailTrapObstacle::reflect(eng::FieldVisitor& v) {
  eng::field(v, "nailTrapCollider", nailTrapCollider);
  eng::field(v, "trap", trap);
}

std::string NailTrapObstacle::tweenId() const {
  // Built from the object name alone, so traps that must rise independently need different names.
  return "trapId" + object().name();
}

void NailTrapObstacle::onCollisionEnter(const eng::Collision&) {
  auto* tweens = world().get<eng::TweenSystem>();
  const std::string id = tweenId();
  // Another contact during the 0.1 s rise stops here and starts no second tween.
  if (tweens != nullptr && tweens->isTweening(id)) return;
  if (tweens != nullptr && trap)
    tweens->moveLocalY(trap->transform(), kRaisedY, kRaiseSeconds).setId(id).bind(trap);
  if (nailTrapCollider) nailTrapCollider->setEnabled(false);
}

}  // namespace game
