#include "game/world_services.h"

#include <memory>

#include "engine/core/world.h"
#include "engine/platform/preference_store.h"
#include "game/flow/StuckWatchdog.h"
#include "game/ragdoll/BoneTally.h"
#include "game/reel/reel_saver.h"
#include "game/replay/replay_recorder.h"
#include "game/services/ad_services.h"
#include "game/services/economy.h"
#include "game/services/interface_gate.h"
#include "game/services/level_state.h"
#include "game/services/roster.h"
#include "game/services/saved_progress.h"
#include "game/services/tunables.h"
#include "game/services/tutorial_hints.h"
#include "game/weapons/weapon_catalogue.h"

namespace game {

void installServices(eng::World& world) {
  if (world.get<SavedProgress>() == nullptr) {
    if (auto* store = world.get<eng::PreferenceStore>())
      world.add(std::make_unique<SavedProgress>(*store));
    else
      world.emplace<SavedProgress>();
  }
  if (world.get<Roster>() == nullptr) world.emplace<Roster>(SavedProgress::of(world));
  if (world.get<AdServices>() == nullptr) world.emplace<AdServices>();
  if (world.get<Economy>() == nullptr) world.emplace<Economy>(world);
  if (world.get<WeaponCatalogue>() == nullptr) world.emplace<WeaponCatalogue>(world);
  if (world.get<Tunables>() == nullptr) world.emplace<Tunables>();
  if (world.get<LevelState>() == nullptr) world.emplace<LevelState>();
  if (world.get<BoneTally>() == nullptr) world.emplace<BoneTally>(world);
  if (world.get<TutorialHints>() == nullptr) world.emplace<TutorialHints>();
  // Stepped after the input, the interface and the ad network: it reads what they made
  // of this frame's finger.
  if (world.get<InterfaceGate>() == nullptr) world.emplace<InterfaceGate>();
  if (world.get<StuckWatchdog>() == nullptr) world.emplace<StuckWatchdog>();
  // After the input (it keeps each frame's events) and the physics (it counts the steps).
  if (world.get<ReplayRecorder>() == nullptr) world.emplace<ReplayRecorder>();
  if (world.get<ReelSaver>() == nullptr) world.emplace<ReelSaver>();
}

}  // namespace game
