/*
 * Registers the game's four settings components, from the music player to the panel, with the
 * component registry that the caller passes in.
 */
#include "engine/content/registry.h"
#include "game/settings/register.h"
#include "game/settings/MusicPlayer.h"
#include "game/settings/SettingSlider.h"
#include "game/settings/SettingToggle.h"
#include "game/settings/SettingsPanel.h"

namespace game {

void registerSettings(eng::ComponentRegistry& registry) {
  registry.registerType<MusicPlayer>();
  registry.registerType<SettingSlider>();
  registry.registerType<SettingToggle>();
  registry.registerType<SettingsPanel>();
}

}  // namespace game
