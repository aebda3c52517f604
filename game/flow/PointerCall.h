// Wires pointer enter and exit on an interface object to methods of a component, by
// name, from content (the interface elements that mark the pointer as over the UI):
//   {"type": "PointerCall", "fields": {"enter": "enterd", "exit": "exited"}}
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/pointer.h"

namespace game {

class PointerCall : public eng::Component, public eng::PointerHandler {
  ENG_COMPONENT(PointerCall)
 public:
  /// The component whose methods run (listed in its methods() table). Empty: the
  /// scene's gameManager.
  eng::Ref<eng::Component> target;
  /// Method names for the pointer entering and leaving this object ("" = nothing).
  std::string enter;
  std::string exit;

  void onPointerEnter(const eng::PointerEventData&) override { call(enter); }
  void onPointerExit(const eng::PointerEventData&) override { call(exit); }
  void reflect(eng::FieldVisitor& v) override;

 private:
  void call(const std::string& method);
};

}  // namespace game
