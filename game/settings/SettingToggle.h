// A switch on the settings panel: the Toggle on its object shows and changes one
// setting, named in content ("sound", "reduceFlashing"...), and slides its knob.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

class SettingToggle : public eng::Component {
  ENG_COMPONENT(SettingToggle)
 public:
  /// The setting's name as the settings table spells it.
  std::string setting;
  /// Slides to the right end of the track while on, to the left while off.
  eng::Ref<eng::RectTransform> knob;
  /// Coloured onColor / offColor.
  eng::Ref<eng::Image> track;
  eng::Color onColor{0.235f, 0.796f, 0.416f, 1.0f};
  eng::Color offColor{0.725f, 0.698f, 0.784f, 1.0f};
  /// Knob centre distance from the track's middle.
  float knobTravel = 42.0f;

  void awake() override;
  /// Shows the value in force (it may have changed elsewhere, or by an override).
  void onEnable() override;
  void onDestroy() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  void show(bool on);
  int listener_ = 0;
};

}  // namespace game
