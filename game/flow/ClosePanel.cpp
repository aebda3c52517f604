/*
 * Hides a panel when the Button on the same object is clicked, and takes its listener off again
 * when destroyed.
 */
#include "game/flow/ClosePanel.h"

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/widgets.h"

namespace game {

void ClosePanel::awake() {
  auto* button = object().getComponent<eng::Button>();
  if (button == nullptr) {
    eng::logLine("ClosePanel on '{}': no Button on the object", object().path());
    return;
  }
  eng::Ref<ClosePanel> self(this);
  listener_ = button->onClick.addListener([self] {
    if (self && self->panel) self->panel->setActive(false);
  });
}

void ClosePanel::onDestroy() {
  // Zero means that awake found no Button, so there is nothing to remove.
  if (listener_ == 0) return;
  if (auto* button = object().getComponent<eng::Button>())
    button->onClick.removeListener(listener_);
}

}  // namespace game
