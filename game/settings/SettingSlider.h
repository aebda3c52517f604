// A slider on the settings panel: the Slider on its object shows and changes one
// setting that takes a number ("volume").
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
  void onDestroy() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  int listener_ = 0;
};

}  // namespace game
