#include "game/flow/ButtonCall.h"

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/widgets.h"
#include "game/services/roles.h"

namespace game {

// The scene's controller, which a binding with no target calls: found through the world,
// where it puts itself when it wakes.
class gameManager;

void ButtonCall::awake() {
  auto* button = object().getComponent<eng::Button>();
  if (button == nullptr) {
    eng::logLine("ButtonCall on '{}': no Button on the object", object().path());
    return;
  }
  eng::Ref<ButtonCall> self(this);
  listener_ = button->onClick.addListener([self] {
    if (!self) return;
    // A panel template cannot reference the scene's controller: empty means that one.
    eng::Component* target = self->target.get();
    if (target == nullptr) target = roleSlot<gameManager>(self->world()).owner();
    if (target) target->callMethod(self->method);
  });
}

void ButtonCall::onDestroy() {
  // Zero means that awake found no Button and added no listener.
  if (listener_ == 0) return;
  if (auto* button = object().getComponent<eng::Button>())
    button->onClick.removeListener(listener_);
}

void ButtonCall::reflect(eng::FieldVisitor& v) {
  eng::field(v, "target", target);
  eng::field(v, "method", method);
}

}  // namespace game
