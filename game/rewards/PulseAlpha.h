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
    graphic_ = object().getComponent<eng::Graphic>();
    if (graphic_ == nullptr) return;
    rest_ = graphic_->color.a;
    startPulse();
  }
  /// A comfort setting changed while the glow pulses (from the pause panel, say): the
  /// pulse starts again at the strength and pace it now asks for.
  void update() override {
    if (graphic_ == nullptr) return;
    const Look now = look();
    if (now.strength != look_.strength || now.seconds != look_.seconds) startPulse();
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
  struct Look {
    float strength;
    float seconds;
  };
  // Reduced flashing: half as strong, and never faster than three pulses a second.
  Look look() const {
    const Settings* settings = Settings::of(world());
    return {settings ? settings->flashStrength() : 1.0f,
            std::max(duration, settings ? settings->minFlashPeriod() * 0.5f : 0.0f)};
  }
  void startPulse() {
    pulse_.kill();
    look_ = look();
    graphic_->color.a = rest_ * look_.strength;
    auto* tweens = world().get<eng::TweenSystem>();
    if (tweens == nullptr) return;
    pulse_ = eng::tweenAlpha(*tweens, *graphic_, rest_ * look_.strength * alphaTo, look_.seconds)
                 .setEase(eng::Ease::InOutSine)
                 .setLoops(-1, eng::LoopType::Yoyo)
                 .setUnscaled();
  }

  Look look_{1.0f, 0.0f};
  eng::TweenHandle pulse_;
  eng::Graphic* graphic_ = nullptr;
  float rest_ = 1.0f;
};

}  // namespace game
