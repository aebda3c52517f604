// Breathes its object's scale up and down while active ("tap to start" labels, badges).
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace game {

class PulseScale : public eng::Component {
  ENG_COMPONENT(PulseScale)
 public:
  /// Peak scale, as a factor of the scale the object has when activated.
  float scaleTo = 1.08f;
  /// Seconds from rest to peak (unscaled, so it keeps its pace in slow motion).
  float duration = 0.6f;

  void onEnable() override {
    auto* tweens = world().get<eng::TweenSystem>();
    if (tweens == nullptr) return;
    rest_ = transform().localScale();
    pulse_ = tweens->scale(transform(), rest_ * scaleTo, duration)
                 .setEase(eng::Ease::InOutSine)
                 .setLoops(-1, eng::LoopType::Yoyo)
                 .setUnscaled();
  }
  void onDisable() override {
    pulse_.kill();
    transform().setLocalScale(rest_);
  }
  void reflect(eng::FieldVisitor& v) override {
    eng::field(v, "scaleTo", scaleTo);
    eng::field(v, "duration", duration);
  }

 private:
  eng::TweenHandle pulse_;
  eng::Vec3 rest_{1.0f};
};

}  // namespace game
