/*
 * Enters the character bubble, the selection panel and the unlock script in the component registry
 * passed in, one registerType call per component type.
 */
#include "engine/content/registry.h"
#include "game/characters/CharacterSelectionPanel.h"
#include "game/characters/UnlockCharacterScript.h"
#include "game/characters/characterBubble.h"
#include "game/characters/register.h"

namespace game {

void registerCharacters(eng::ComponentRegistry& registry) {
  registry.registerType<characterBubble>();
  registry.registerType<CharacterSelectionPanel>();
  registry.registerType<UnlockCharacterScript>();
}

}  // namespace game
