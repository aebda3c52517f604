/*
 * Turns the first touch by the controlled character into one burst of mini players, then switches
 * the gate off.
 */
#include "game/level_objects/BossMultiplier.h"

#include <string>

#include "engine/physics/collider.h"
#include "game/ragdoll/Player.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/roles.h"

namespace game {

void BossMultiplier::start() {
  if (multiplierText) multiplierText->text = "x" + std::to_string(multiplier);
}

void BossMultiplier::onTriggerEnter(eng::Collider& other) {
  if (other.object().tag() != "Player") return;
  const ControlledCharacter* host = role<ControlledCharacter>(world());
  Player* player = host ? host->getPlayer() : nullptr;
  // Returning before the deactivation keeps the gate in place while no controlled character
  // exists.
  if (!player) return;
  player->spawnMultiplierPlayer(multiplier, eng::Ref<eng::Object>(&object()));
  object().setActive(false);
}

}  // namespace game
