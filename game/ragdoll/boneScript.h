// Marks a collider of the ragdoll with the bone it belongs to.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

/// Sits on the child object "bone" under every unbroken ragdoll joint; contact handlers
/// read `boneName` to tell which bone a collider belongs to. No behaviour.
class boneScript : public eng::Component {
  ENG_COMPONENT(boneScript)
 public:
  /// One of Player::boneNames.
  std::string boneName;

  void reflect(eng::FieldVisitor& v) override { eng::field(v, "boneName", boneName); }
};

}  // namespace game
