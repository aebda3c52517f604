// Breathes its object's Graphic alpha between its authored value and a lower one while
// active (the red warning glow).
#pragma once

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_tween.h"
#include "game/settings/Settings.h"

namespace game {

class PulseAlpha : public eng::Component {
  ENG_COMPONENT(PulseAlpha)
 public:
  /// The lowest alpha, as a factor of the colour's alpha when activated.
  float alphaTo = 0.35f;
  /// Seconds from full to lowest (unscaled, so it keeps its pace in slow motion).
  float duration = 0.5f;

  void onEnable() override {
    auto* tweens = world().get<eng::TweenSystem>();
    graphic_ = object().getComponent<eng::Graphic>();
    if (tweens == nullptr || graphic_ == nullptr) return;
    rest_ = graphic_->color.a;
    // Reduced flashing: half as strong, and never faster than three pulses a second.
    const Settings* settings = Settings::of(world());
    const float strength = settings ? settings->flashStrength() : 1.0f;
    const float seconds = std::max(duration, settings ? settings->minFlashPeriod() * 0.5f : 0.0f);
    graphic_->color.a = rest_ * strength;
    pulse_ = eng::tweenAlpha(*tweens, *graphic_, rest_ * strength * alphaTo, seconds)
                 .setEase(eng::Ease::InOutSine)
                 .setLoops(-1, eng::LoopType::Yoyo)
                 .setUnscaled();
  }
  void onDisable() override {
    pulse_.kill();
    if (graphic_) graphic_->color.a = rest_;
  }
  void reflect(eng::FieldVisitor& v) override {
    eng::field(v, "alphaTo", alphaTo);
    eng::field(v, "duration", duration);
  }

 private:
  eng::TweenHandle pulse_;
  eng::Graphic* graphic_ = nullptr;
  float rest_ = 1.0f;
};

}  // namespace game
