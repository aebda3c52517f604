/*
 * Makes the three service components known to the registry passed in, through one registerType
 * call for each type.
 */
#include "engine/content/registry.h"
#include "game/services/BannerSlot.h"
#include "game/services/advert.h"
#include "game/services/analytics.h"
#include "game/services/services.h"

namespace game {

void registerServices(eng::ComponentRegistry& registry) {
  registry.registerType<BannerSlot>();
  registry.registerType<advert>();
  registry.registerType<analytics>();
}

}  // namespace game
