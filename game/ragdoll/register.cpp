#include "engine/content/registry.h"
#include "game/ragdoll/register.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/ragdoll/boneScript.h"
#include "game/ragdoll/infinityTut.h"

namespace game {

void registerRagdoll(eng::ComponentRegistry& registry) {
  registry.registerType<Player>();
  registry.registerType<boneScript>();
  registry.registerType<SkeletonBreakLogic>();
  registry.registerType<MiniRagdollPlayer>();
  registry.registerType<BoneDragger>();
  registry.registerType<pickBone>();
  registry.registerType<infinityTut>();
}

}  // namespace game
