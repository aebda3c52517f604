/*
 * Forwards pointer enter and exit to a named method, finding the receiver at call time and falling
 * back to the scene's gameManager.
 */
#include "game/flow/PointerCall.h"

#include "engine/core/world.h"
#include "game/flow/gameManager.h"

namespace game {

void PointerCall::call(const std::string& method) {
  if (method.empty()) return;
  eng::Component* c = target.get();
  if (c == nullptr) c = world().findObjectOfType<gameManager>(true);
  if (c) c->callMethod(method);
}

void PointerCall::reflect(eng::FieldVisitor& v) {
  eng::field(v, "target", target);
  eng::field(v, "enter", enter);
  eng::field(v, "exit", exit);
}

}  // namespace game
