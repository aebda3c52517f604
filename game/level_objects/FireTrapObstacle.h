// A plate that lights its fire object the first time anything touches it. The fire
// hurts through its own Obstacle; this component breaks nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

namespace game {

class FireTrapObstacle : public eng::Component {
  ENG_COMPONENT(FireTrapObstacle)
 public:
  /// The plate's collider; switched off after the first touch.
  eng::Ref<eng::Collider> fireTrapCollider;
  /// The fire, inactive until the first touch and never switched off again.
  eng::Ref<eng::Object> fireTrap;

  void onCollisionEnter(const eng::Collision& collision) override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
