#include "game/settings/SettingsPanel.h"

#include "engine/core/world.h"
#include "game/flow/gameManager.h"

namespace game {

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
  releaseFling_ = false;
  if (auto* gm = world().findObjectOfType<gameManager>(true); gm && gm->isUIClosed) {
    gm->isUIClosed = false;
    blockedFling_ = true;
  }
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
  releaseFling_ = blockedFling_;
  blockedFling_ = false;
}

// After every update of the closing frame: the Player has already seen (and ignored) the
// release of the tap that closed the panel.
void SettingsPanel::lateUpdate() {
  if (!releaseFling_) return;
  releaseFling_ = false;
  if (auto* gm = world().findObjectOfType<gameManager>(true)) gm->isUIClosed = true;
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
