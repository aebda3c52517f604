// Deactivates its own object a while after each activation (banners, toasts).
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"

namespace game {

class AutoHide : public eng::Component {
  ENG_COMPONENT(AutoHide)
 public:
  /// Scaled seconds the object stays active after each activation.
  float delay = 2.0f;

  void onEnable() override { startRoutine(hideLater()); }
  void reflect(eng::FieldVisitor& v) override { eng::field(v, "delay", delay); }

 private:
  // Stops with the component, so a deactivation before the delay cancels it.
  eng::Routine hideLater() {
    co_await eng::wait(delay);
    object().setActive(false);
  }
};

}  // namespace game
