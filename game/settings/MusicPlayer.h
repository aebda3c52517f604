// The background music: one looping source on the music bus that lives across level
// loads, so a new level does not restart the tune. The first copy the game scene builds
// keeps itself; the copies later loads build remove themselves.
#pragma once

#include "engine/core/component.h"

namespace game {

class MusicPlayer : public eng::Component {
  ENG_COMPONENT(MusicPlayer)
 public:
  void awake() override;
};

}  // namespace game
