// The attack-power panel (odd levels from 5).
//
// Not built yet: the panel is authored and shown by the loader; its calls do nothing.
#pragma once

#include "engine/core/component.h"

namespace game {

class AttackPanelScript : public eng::Component {
  ENG_COMPONENT(AttackPanelScript)
 public:
  /// Makes the power buttons unclickable (run start).
  void DisableButtons() {}
  /// Runs attack power `powerIndex` (a rewarded ad's grant; not built yet).
  void UsePower(int powerIndex) { (void)powerIndex; }
};

}  // namespace game
