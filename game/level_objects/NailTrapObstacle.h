// A pressure plate that shoots its nail plate up once, the first time anything touches
// it. The nails hurt through their own Obstacle; this component breaks nothing.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"

namespace game {

class NailTrapObstacle : public eng::Component {
  ENG_COMPONENT(NailTrapObstacle)
 public:
  /// Local height the nail plate rises to, and how long it takes (seconds).
  static constexpr float kRaisedY = 0.9f;
  static constexpr float kRaiseSeconds = 0.1f;

  /// The pressure plate's collider; switched off after the first touch.
  eng::Ref<eng::Collider> nailTrapCollider;
  /// The nail plate that rises.
  eng::Ref<eng::Object> trap;

  /// Id of the rise tween: "trapId" followed by this object's name.
  std::string tweenId() const;

  void onCollisionEnter(const eng::Collision& collision) override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
