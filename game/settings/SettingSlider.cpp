/*
 * Binds a Slider to one numeric setting in both directions. awake sets the slider's range and adds
 * a listener that passes changes to Settings, onEnable copies the value in force back, and
 * onDestroy removes the listener.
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
  eng::Ref<SettingSlider> self(this);
  listener_ = slider->onValueChanged.addListener([self, id](float v) {
    if (!self) return;
    if (Settings* s = Settings::of(self->world())) s->set(id, v);
  });
}

void SettingSlider::onEnable() {
  const SettingInfo* info = Settings::find(setting);
  Settings* s = Settings::of(world());
  auto* slider = object().getComponent<eng::Slider>();
  // Must stay silent: a notification would reach Settings::set, which stores the value when the
  // key has none yet, though the player chose nothing.
  if (info && s && slider) slider->setValueWithoutNotify(s->value(info->id));
}

void SettingSlider::onDestroy() {
  // Zero means awake returned before adding a listener.
  if (listener_ == 0) return;
  if (auto* slider = object().getComponent<eng::Slider>())
    slider->onValueChanged.removeListener(listener_);
}

void SettingSlider::reflect(eng::FieldVisitor& v) {
  eng::field(v, "setting", setting);
}

}  // namespace game
