// The bed of the banner's slot: fills the strip the ad service keeps at the bottom of the
// interface, so the slot looks the same before a banner loads, while one is replaced and
// under it (and a touch there is never a fling, as on the banner itself). Its object sits
// on a canvas that covers the whole window (ignoreReservedArea), anchored to the bottom.
#pragma once

#include "engine/core/component.h"

namespace game {

class BannerSlot : public eng::Component {
  ENG_COMPONENT(BannerSlot)
 public:
  void awake() override { fit(); }
  void lateUpdate() override { fit(); }

 private:
  void fit();
};

}  // namespace game
