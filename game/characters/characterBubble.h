// The floating bubble that offers a locked character for one level (even levels from 4).
//
// Not built yet: the object is authored and shown by the loader; its calls do nothing.
#pragma once

#include "engine/core/component.h"

namespace game {

class characterBubble : public eng::Component {
  ENG_COMPONENT(characterBubble)
 public:
  /// Makes the bubble's buttons unclickable (run start).
  void DisableButtons() {}
  /// Pops the bubble away (run start).
  void BlastBubble() {}
};

}  // namespace game
