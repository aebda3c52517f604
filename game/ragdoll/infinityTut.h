// Keeps its object on a target's position, every frame (a hint that must stay on
// something it is not a child of).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace game {

class infinityTut : public eng::Component {
  ENG_COMPONENT(infinityTut)
 public:
  /// The object it stays on; nothing moves while it is unset or gone.
  eng::Ref<eng::Object> follow;

  void update() override {
    if (follow) transform().setPosition(follow->transform().position());
  }
  void reflect(eng::FieldVisitor& v) override { eng::field(v, "follow", follow); }
};

}  // namespace game
