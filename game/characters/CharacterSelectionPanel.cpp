#include "game/characters/CharacterSelectionPanel.h"

#include "engine/core/world.h"
#include "game/services/ad_services.h"

namespace game {

void CharacterSelectionPanel::awake() {
  if (AdServices* services = AdServices::of(world()))
    services->handle(reward::kCharacterUnlock, *this, [this](int index, eng::Vec3) {
      OnAdButtonClick(index);
      return true;
    });
}

}  // namespace game
