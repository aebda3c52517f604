// Where the ad and analytics services are found, and who grants each rewarded-ad reward.
//
// One per world (installServices adds it). The first advert and analytics components to
// wake take the two places (see advert.h, analytics.h); a later copy removes itself.
//
// Rewards are granted by whoever owns them: each owner registers a handler for its reward
// type with `handle`, tied to one of its components. A handler ends with that component
// (a scene's owner ends with its scene) and is used only while the component's object is
// active in the hierarchy. With the ad service knowing only reward types, it needs no
// other part of the game.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class World;
}

namespace game {

class advert;
class analytics;

/// The eight reward types.
namespace reward {
inline constexpr const char* kAddCoins = "addCoins";
inline constexpr const char* kClaimCharacter = "claimCharacter";
inline constexpr const char* kClaimAttackPower = "claimAttackPower";
inline constexpr const char* kExtraTime = "extraTime";
inline constexpr const char* kDailyBonus = "dailyBonus";
inline constexpr const char* kMoneyMultiplier = "moneyMultiplier";
inline constexpr const char* kWeaponUnlock = "weaponUnlock";
inline constexpr const char* kCharacterUnlock = "characterUnlock";
}  // namespace reward

class AdServices {
 public:
  /// Grants a reward of its type with its argument (the pending index) and the place a
  /// coin flight starts from. False when the target is not there: nothing was granted.
  using Handler = std::function<bool(int index, eng::Vec3 position)>;

  /// The world's service, or null in a world built without the game's services.
  static AdServices* of(const eng::World& world);

  eng::Ref<advert> liveAds;
  eng::Ref<analytics> liveAnalytics;

  /// `owner`'s handler for `type`, in place of the one it registered before. With
  /// `awaited`, a reward of this type on its way while no owner is there (between one
  /// scene's owner and the next's) waits for the next owner rather than being dropped.
  void handle(const std::string& type, eng::Component& owner, Handler handler,
              bool awaited = false);
  /// Grants through the first registered live handler whose owner is active. False when
  /// there is none or it found nothing to grant.
  bool grant(const std::string& type, int index, eng::Vec3 position);
  /// A live, active owner would take a reward of `type` now.
  bool handled(const std::string& type) const;
  /// A reward of `type` waits for an owner (see handle).
  bool awaited(const std::string& type) const;

 private:
  struct Entry {
    std::string type;
    eng::Ref<eng::Component> owner;
    Handler handler;
  };
  const Entry* find(const std::string& type) const;

  std::vector<Entry> handlers_;
  std::vector<std::string> awaited_;
};

/// The world's ad service, or null (none woke yet, or it is gone).
advert* adService(const eng::World& world);
/// The world's analytics service, or null.
analytics* analyticsService(const eng::World& world);

}  // namespace game
