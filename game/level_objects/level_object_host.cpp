/*
 * Records in a world's slot which component acts as its level object host, and looks that host up
 * again, giving null without a slot.
 */
#include "game/level_objects/level_object_host.h"

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace game {

void LevelObjectHostSlot::set(eng::Component& owner, LevelObjectHost& host) {
  owner_ = eng::Ref<eng::Component>(&owner);
  host_ = &host;
}

LevelObjectHost* levelObjectHost(const eng::World& world) {
  const LevelObjectHostSlot* slot = world.get<LevelObjectHostSlot>();
  return slot != nullptr ? slot->get() : nullptr;
}

}  // namespace game
