// The shared tunables: values meant to come from remote configuration (its hook,
// gameManager::fetchABValues, does nothing) and a developer switch. Blood is the
// player's setting (game/settings/Settings.h).
//
// A world service (installServices): the values outlive scene loads, so a level reload
// keeps what a developer toggle set, and a new world starts from the defaults below.
// Read it with tunables(world); write through world.get<Tunables>().
#pragma once

namespace eng {
class World;
}

namespace game {

struct Tunables {
  /// Rewarded-ad requests grant at once and no interstitial is shown.
  bool isUaBuild = false;
  bool interstitial_trigger_fail = true;
  /// Lowest level number at which a scene reload offers an interstitial.
  int interstitial_start_level = 2;
  int interstitial_interval_level = 0;
  bool progression_unlock_always = true;
  int characters_progression_unlock_ui_type = 3;
  /// Coins of the "addCoins" rewarded ad.
  int shop_rv_coin_value = 150;
  bool coin_multipler_screen_enabled = true;
  int coin_multipler_screen_start = 1;
  int coin_multipler_screen_interval = 0;
  /// Level timer of normal, bonus and boss levels, seconds.
  int duration_of_lvls = 40;
  int rv_cooldown_interval = 40;
  bool rv_skins = true;
  /// Percent of character progress per completed normal level from level 4.
  float skins_loading_progression = 25.0f;
  /// Normal levels from 4 on run against the timer.
  bool timer_on = true;
};

/// The world's tunables; the defaults when the world has none installed (a world that
/// holds no game, such as an engine tool's).
const Tunables& tunables(const eng::World& world);

}  // namespace game
