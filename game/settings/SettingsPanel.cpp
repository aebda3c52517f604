#include "game/settings/SettingsPanel.h"

#include "engine/core/world.h"
#include "game/services/interface_gate.h"

namespace game {

// The sheet is the panel as the interface gate sees it: play is blocked while it shows,
// however it is hidden.
void SettingsPanel::start() {
  if (InterfaceGate* gate = InterfaceGate::of(world())) gate->watch(sheet.get());
}

void SettingsPanel::Open() {
  show(false);
}

void SettingsPanel::Pause() {
  show(true);
}

void SettingsPanel::show(bool pause) {
  if (isOpen()) return;
  if (sheet) sheet->setActive(true);
  if (title) title->text = pause ? "PAUSED" : "SETTINGS";
  if (closeLabel) closeLabel->text = pause ? "RESUME" : "DONE";
  if (pause && !world().time().paused) {
    world().time().paused = true;
    pausing_ = true;
  }
}

void SettingsPanel::Close() {
  if (!isOpen()) return;
  sheet->setActive(false);
  if (pausing_) world().time().paused = false;
  pausing_ = false;
}

// A scene load while paused (a developer jump) must not leave the next level frozen.
void SettingsPanel::onDestroy() {
  if (pausing_) world().time().paused = false;
}

const eng::MethodTable* SettingsPanel::methods() const {
  static const eng::MethodTable table = {
      ENG_METHOD(SettingsPanel, Open),
      ENG_METHOD(SettingsPanel, Pause),
      ENG_METHOD(SettingsPanel, Close),
  };
  return &table;
}

void SettingsPanel::reflect(eng::FieldVisitor& v) {
  eng::field(v, "sheet", sheet);
  eng::field(v, "title", title);
  eng::field(v, "closeLabel", closeLabel);
}

}  // namespace game
