// Deactivates its own object a while after each activation (banners, toasts); Show
// (a button can call it) brings it back for another while.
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

  /// Shows the object for a full delay from now, shown already or not (a button's toast).
  void Show() {
    object().setActive(false);
    object().setActive(true);
  }

  void onEnable() override { startRoutine(hideLater()); }
  void reflect(eng::FieldVisitor& v) override { eng::field(v, "delay", delay); }
  const eng::MethodTable* methods() const override {
    static const eng::MethodTable table = {ENG_METHOD(AutoHide, Show)};
    return &table;
  }

 private:
  // Stops with the component, so a deactivation before the delay cancels it.
  eng::Routine hideLater() {
    co_await eng::wait(delay);
    object().setActive(false);
  }
};

}  // namespace game
