/*
 * Ties a slider widget to one number setting in both directions. Waking copies the setting's range
 * to the widget and subscribes to it, enabling loads the value in force, and the steps of a drag
 * go out as overrides that a later commit stores. The drag end and disabling share that commit,
 * with pending_ telling whether a value is left to write.
 */
#include "game/settings/SettingSlider.h"

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/widgets.h"
#include "game/settings/Settings.h"

namespace game {

void SettingSlider::awake() {
  auto* slider = object().getComponent<eng::Slider>();
  const SettingInfo* info = Settings::find(setting);
  if (slider == nullptr || info == nullptr || info->isSwitch) {
    eng::logLine(
        "SettingSlider on '{}': needs a Slider and a setting that takes a number "
        "(got \"{}\")",
        object().path(), setting);
    return;
  }
  slider->minValue = info->minValue;
  slider->maxValue = info->maxValue;
  const Setting id = info->id;
  // The listeners capture references, so a callback that runs after this component is gone finds
  // an empty one and does nothing.
  eng::Ref<SettingSlider> self(this);
  eng::Ref<eng::Slider> widget(slider);
  listener_ = slider->onValueChanged.addListener([self, widget, id](float v) {
    if (!self) return;
    Settings* s = Settings::of(self->world());
    if (s == nullptr) return;
    // Each step of a drag is heard at once; only where it ends is written, so a drag
    // across the slider is one committed write, not one per frame.
    if (widget && widget->isPressed()) {
      s->override(id, v);
      self->pending_ = true;
    } else {
      s->set(id, v);
    }
  });
  dragEndListener_ = slider->onDragEnd.addListener([self](float) {
    if (self) self->commit();
  });
}

void SettingSlider::commit() {
  if (!pending_) return;
  // Cleared here so that a drag end followed by onDisable writes once.
  pending_ = false;
  const SettingInfo* info = Settings::find(setting);
  Settings* s = Settings::of(world());
  if (info && s) s->set(info->id, s->value(info->id));
}

void SettingSlider::onDisable() {
  commit();
}

void SettingSlider::onEnable() {
  const SettingInfo* info = Settings::find(setting);
  Settings* s = Settings::of(world());
  auto* slider = object().getComponent<eng::Slider>();
  // Set without notifying, because the value listener would otherwise treat showing the setting as
  // a choice by the player and store it.
  if (info && s && slider) slider->setValueWithoutNotify(s->value(info->id));
}

void SettingSlider::onDestroy() {
  // Still 0 when awake returned early, so there is nothing to remove.
  if (listener_ == 0) return;
  if (auto* slider = object().getComponent<eng::Slider>()) {
    slider->onValueChanged.removeListener(listener_);
    slider->onDragEnd.removeListener(dragEndListener_);
  }
}

void SettingSlider::reflect(eng::FieldVisitor& v) {
  eng::field(v, "setting", setting);
}

}  // namespace game
