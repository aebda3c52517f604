#include "game/flow/InfoPanel.h"

#include <string>

#include "engine/core/world.h"
#include "game/services/interface_gate.h"

namespace game {

const char* InfoPanel::version() {
  return BONECRUX_VERSION;
}

void InfoPanel::awake() {
  if (versionLabel) versionLabel->text = std::string("Version ") + version();
}

// The sheet is the panel as the interface gate sees it: play is blocked while it shows,
// however it is hidden.
void InfoPanel::start() {
  if (InterfaceGate* gate = InterfaceGate::of(world())) gate->watch(sheet.get());
}

void InfoPanel::Open() {
  if (sheet) sheet->setActive(true);
}

void InfoPanel::Close() {
  if (sheet) sheet->setActive(false);
}

const eng::MethodTable* InfoPanel::methods() const {
  static const eng::MethodTable table = {
      ENG_METHOD(InfoPanel, Open),
      ENG_METHOD(InfoPanel, Close),
  };
  return &table;
}

void InfoPanel::reflect(eng::FieldVisitor& v) {
  eng::field(v, "sheet", sheet);
  eng::field(v, "versionLabel", versionLabel);
}

}  // namespace game
