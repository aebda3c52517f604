/*
 * Gives flow code access to the puppet state without its own check for a player without a puppet.
 */
#include "game/flow/puppet_state.h"

#include "engine/puppet/puppet.h"
#include "game/ragdoll/Player.h"

namespace game {

int puppetState(const Player& player) {
  return player.puppet ? player.puppet->state : kPuppetDead;
}

void setPuppetState(Player& player, int state) {
  if (player.puppet) player.puppet->state = state;
}

}  // namespace game
