// A slider on the settings panel: the Slider on its object shows and changes one
// setting that takes a number ("volume"). While the finger drags it the value is in
// force at once (the mixer follows) and is stored once, where the drag ends.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

class SettingSlider : public eng::Component {
  ENG_COMPONENT(SettingSlider)
 public:
  /// The setting's name as the settings table spells it.
  std::string setting;

  void awake() override;
  /// Shows the value in force.
  void onEnable() override;
  /// A drag cut short by the panel closing is stored as it stands.
  void onDisable() override;
  void onDestroy() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  /// Stores the value in force when a drag left it unstored.
  void commit();

  int listener_ = 0;
  int dragEndListener_ = 0;
  /// A drag has put a value in force that is not stored yet.
  bool pending_ = false;
};

}  // namespace game
