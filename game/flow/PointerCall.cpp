#include "game/flow/PointerCall.h"

#include "engine/core/world.h"
#include "game/services/roles.h"

namespace game {

// The scene's controller, which a binding with no target calls: found through the world,
// where it puts itself when it wakes.
class gameManager;

void PointerCall::call(const std::string& method) {
  if (method.empty()) return;
  eng::Component* c = target.get();
  if (c == nullptr) c = roleSlot<gameManager>(world()).owner();
  if (c) c->callMethod(method);
}

void PointerCall::reflect(eng::FieldVisitor& v) {
  eng::field(v, "target", target);
  eng::field(v, "enter", enter);
  eng::field(v, "exit", exit);
}

}  // namespace game
