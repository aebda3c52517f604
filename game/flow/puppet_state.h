// Reading and writing the active ragdoll's puppet state from the flow code.
#pragma once

namespace game {

class Player;

inline constexpr int kPuppetAlive = 0;
inline constexpr int kPuppetDead = 1;
inline constexpr int kPuppetFrozen = 2;

/// The state of the player's puppet; kPuppetDead when it has none.
int puppetState(const Player& player);
/// Sets the state when the player has a puppet.
void setPuppetState(Player& player, int state);

}  // namespace game
