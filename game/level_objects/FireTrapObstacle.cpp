/*
 * Answers a touch by disabling the plate's collider and activating the fire; an unset reference is
 * skipped and the other still acts.
 */
#include "game/level_objects/FireTrapObstacle.h"

namespace game {

void FireTrapObstacle::reflect(eng::FieldVisitor& v) {
  eng::field(v, "fireTrapCollider", fireTrapCollider);
  eng::field(v, "fireTrap", fireTrap);
}

void FireTrapObstacle::onCollisionEnter(const eng::Collision&) {
  if (fireTrapCollider) fireTrapCollider->setEnabled(false);
  if (fireTrap) fireTrap->setActive(true);
}

}  // namespace game
