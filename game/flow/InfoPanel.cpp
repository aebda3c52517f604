#include "game/flow/InfoPanel.h"

#include <string>

#include "engine/core/world.h"
#include "game/flow/gameManager.h"

namespace game {

const char* InfoPanel::version() {
  return BONECRUX_VERSION;
}

void InfoPanel::awake() {
  if (versionLabel) versionLabel->text = std::string("Version ") + version();
}

void InfoPanel::Open() {
  if (isOpen()) return;
  if (sheet) sheet->setActive(true);
  releaseFling_ = false;
  if (auto* gm = world().findObjectOfType<gameManager>(true); gm && gm->isUIClosed) {
    gm->isUIClosed = false;
    blockedFling_ = true;
  }
}

void InfoPanel::Close() {
  if (!isOpen()) return;
  sheet->setActive(false);
  releaseFling_ = blockedFling_;
  blockedFling_ = false;
}

// After every update of the closing frame: the Player has already seen (and ignored) the
// release of the tap that closed the panel.
void InfoPanel::lateUpdate() {
  if (!releaseFling_) return;
  releaseFling_ = false;
  if (auto* gm = world().findObjectOfType<gameManager>(true)) gm->isUIClosed = true;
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
