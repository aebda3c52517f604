// Pays coins by flying small coin pictures into the coin counter.
//
// The flight itself is not built yet: both entry points do nothing for now.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace game {

class GemMagnetEffect : public eng::Component {
  ENG_COMPONENT(GemMagnetEffect)
 public:
  /// Flies `coinAmount` coins from the screen point of world position `pos`; each adds
  /// one coin on arrival.
  void spawnDiamond(eng::Vec3 pos, int coinAmount) {
    (void)pos;
    (void)coinAmount;
  }
  /// Pays `coinAmount` coins in total, flying out of this panel (`pos` is unused).
  void spawnCoinOnUI(eng::Vec3 pos, int coinAmount) {
    (void)pos;
    (void)coinAmount;
  }
};

}  // namespace game
