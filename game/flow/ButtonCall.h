// Wires a Button's click to a method of a component, by name, from content:
//   {"type": "ButtonCall", "fields": {"target": {"ref": "GameManager",
//    "component": "gameManager"}, "method": "startGame"}}
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

class ButtonCall : public eng::Component {
  ENG_COMPONENT(ButtonCall)
 public:
  /// The component whose method runs; it must list the method in its methods() table.
  /// Empty: the scene's gameManager (so panel templates need no reference into a scene).
  eng::Ref<eng::Component> target;
  /// The method's name.
  std::string method;

  /// Adds the listener to the Button on this object (a log line when there is none).
  void awake() override;
  void onDestroy() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  int listener_ = 0;
};

}  // namespace game
