/*
 * Tells the engine's component registry about the component types of this folder, with one
 * registerType call for each and nothing but the type passed. The type is a template argument, so
 * its full definition has to be visible here: a component added to the list needs its header
 * included above as well.
 */
#include "game/rewards/register.h"
#include "engine/content/registry.h"
#include "game/rewards/AnimationStateBehaviour.h"
#include "game/rewards/AutoHide.h"
#include "game/rewards/Billboard.h"
#include "game/rewards/ColorPickerTester.h"
#include "game/rewards/FadeOverBody.h"
#include "game/rewards/GemMagnetEffect.h"
#include "game/rewards/PulseAlpha.h"
#include "game/rewards/PulseScale.h"
#include "game/rewards/RewardedAdButton.h"
#include "game/rewards/creatives.h"
#include "game/rewards/rewardMeter.h"
#include "game/rewards/sceneLoader.h"
#include "game/rewards/shine.h"

namespace game {

// Holds no state of its own; everything goes into the registry that the caller owns.
void registerRewards(eng::ComponentRegistry& registry) {
  registry.registerType<AutoHide>();
  registry.registerType<FadeOverBody>();
  registry.registerType<GemMagnetEffect>();
  registry.registerType<PulseAlpha>();
  registry.registerType<PulseScale>();
  registry.registerType<RewardedAdButton>();
  registry.registerType<rewardMeter>();
  registry.registerType<sceneLoader>();
  registry.registerType<shine>();
  registry.registerType<Billboard>();
  registry.registerType<AnimationStateBehaviour>();
  registry.registerType<creatives>();
  registry.registerType<ColorPickerTester>();
}

}  // namespace game
