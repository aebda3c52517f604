/*
 * Binds a Toggle to one setting and draws its knob and track. A change of the Toggle goes through
 * the listener to Settings::set and then to show; onEnable goes the other way, from Settings to
 * the Toggle and show. With an unknown setting name, neither path does anything.
 */
#include "game/settings/SettingToggle.h"

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/widgets.h"
#include "game/settings/Settings.h"

namespace game {

void SettingToggle::awake() {
  auto* toggle = object().getComponent<eng::Toggle>();
  const SettingInfo* info = Settings::find(setting);
  if (toggle == nullptr || info == nullptr) {
    eng::logLine("SettingToggle on '{}': needs a Toggle and a known setting (got \"{}\")",
                 object().path(), setting);
    return;
  }
  const Setting id = info->id;
  eng::Ref<SettingToggle> self(this);
  listener_ = toggle->onValueChanged.addListener([self, id](bool on) {
    if (!self) return;
    if (Settings* s = Settings::of(self->world())) s->set(id, on ? 1.0f : 0.0f);
    self->show(on);
  });
}

void SettingToggle::onEnable() {
  const SettingInfo* info = Settings::find(setting);
  Settings* s = Settings::of(world());
  auto* toggle = object().getComponent<eng::Toggle>();
  if (!info || !s || !toggle) return;
  const bool on = s->on(info->id);
  toggle->setIsOnWithoutNotify(on);
  // The silent setter does not run the listener, so the knob and track are updated here.
  show(on);
}

void SettingToggle::show(bool on) {
  // With knobTravel at 42 the knob sits at x 42 when on and -42 when off. Knob and track may each
  // be unset.
  if (knob) knob->setAnchoredPositionX(on ? knobTravel : -knobTravel);
  if (track) track->color = on ? onColor : offColor;
}

void SettingToggle::onDestroy() {
  if (listener_ == 0) return;
  if (auto* toggle = object().getComponent<eng::Toggle>())
    toggle->onValueChanged.removeListener(listener_);
}

void SettingToggle::reflect(eng::FieldVisitor& v) {
  eng::field(v, "setting", setting);
  eng::field(v, "knob", knob);
  eng::field(v, "track", track);
  eng::field(v, "onColor", onColor);
  eng::field(v, "offColor", offColor);
  eng::field(v, "knobTravel", knobTravel);
}

}  // namespace game
