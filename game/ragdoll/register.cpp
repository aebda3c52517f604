/*
 * Hands the registry the ragdoll component types, one registerType call for each, and keeps no
 * state of its own. A type that is not listed here is not registered by this function.
 */
#include "game/ragdoll/register.h"
#include "engine/content/registry.h"
#include "game/ragdoll/BestFlingsLabel.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/ragdoll/BoneFigure.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/ragdoll/TallyCard.h"
#include "game/ragdoll/boneScript.h"
#include "game/ragdoll/infinityTut.h"

namespace game {

void registerRagdoll(eng::ComponentRegistry& registry) {
  registry.registerType<Player>();
  registry.registerType<boneScript>();
  registry.registerType<SkeletonBreakLogic>();
  registry.registerType<MiniRagdollPlayer>();
  registry.registerType<BoneDragger>();
  // pickBone has no header of its own name above; its declaration comes in through one of the
  // others.
  registry.registerType<pickBone>();
  registry.registerType<infinityTut>();
  registry.registerType<TallyCard>();
  registry.registerType<BoneFigure>();
  registry.registerType<BestFlingsLabel>();
}

}  // namespace game
