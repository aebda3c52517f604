/*
 * Keeps the values of the level being played and pushes changes of the bone count and the
 * mini-player list to one listener each. State is stored before a listener is called, so reading
 * it back gives the new value. Unloading a scene runs resetLevel, which drops both listeners, so
 * they have to be registered again afterwards.
 */
#include "game/services/level_state.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/services/tunables.h"

namespace game {

const LevelSchedule& LevelState::schedule() const {
  static const LevelSchedule kEmpty;
  return schedule_ ? *schedule_ : kEmpty;
}

const Tunables& tunables(const eng::World& world) {
  static const Tunables defaults;
  const Tunables* t = world.get<Tunables>();
  return t != nullptr ? *t : defaults;
}

void LevelState::clearLevelKinds() {
  isBonusLevel = false;
  isBonusHitLevel = false;
  isBossLevel = false;
  isMultiplierLevel = false;
}

bool LevelState::isNormalLevel() const {
  return !isBonusLevel && !isBonusHitLevel && !isBossLevel && !isMultiplierLevel;
}

eng::Vec3 LevelState::insideRoom(eng::Vec3 p, float margin) const {
  if (!hasRoom()) return p;
  const auto keep = [margin](float v, float lo, float hi) {
    // std::clamp needs low <= high, so a span too narrow for both margins gives its middle: -1 to
    // 1 with margin 1.5 yields 0.
    return lo + margin <= hi - margin ? std::clamp(v, lo + margin, hi - margin) : (lo + hi) * 0.5f;
  };
  p.x = keep(p.x, xBounds.x, xBounds.y);
  // yBounds holds the ceiling first, so its y is the low end.
  p.y = keep(p.y, yBounds.y, yBounds.x);
  return p;
}

void LevelState::setBoneCount(int v) {
  boneCount_ = v;
  if (listener_ && listenerOwner_) listener_(v);
}

void LevelState::setBoneCountListener(eng::Ref<eng::Component> owner, std::function<void(int)> fn) {
  listenerOwner_ = std::move(owner);
  listener_ = std::move(fn);
}

void LevelState::addMiniPlayer(eng::Ref<MiniRagdollPlayer> mini) {
  if (!mini) return;
  minis_.push_back(std::move(mini));
  if (miniListener_ && miniListenerOwner_) miniListener_(miniPlayersAlive());
}

void LevelState::removeMiniPlayer(const MiniRagdollPlayer* mini) {
  std::erase_if(minis_, [this, mini](const eng::Ref<MiniRagdollPlayer>& r) {
    // An expired handle goes without counting as a kill, and this test comes first so a null
    // `mini` counts none either.
    if (r.get() == nullptr) return true;
    if (r.get() != mini) return false;
    ++minisKilled_;
    return true;
  });
  if (miniListener_ && miniListenerOwner_) miniListener_(miniPlayersAlive());
}

void LevelState::setMiniPlayerListener(eng::Ref<eng::Component> owner,
                                       std::function<void(int)> fn) {
  miniListenerOwner_ = std::move(owner);
  miniListener_ = std::move(fn);
}

void LevelState::resetLevel() {
  level = 0;
  gameStarted = false;
  gameDifficulty = 1;
  xBounds = eng::Vec2(0.0f);
  yBounds = eng::Vec2(0.0f);
  curEnvtIndex = -1;
  thrownBreakReadyAt = 0.0;
  totalCoinsInLevel = 0;
  gemsCollected = 0;
  flings = 0;
  // Written directly, not through setBoneCount, so the reset does not call the listener.
  boneCount_ = kBoneCount;
  listenerOwner_.reset();
  listener_ = nullptr;
  minis_.clear();
  minisKilled_ = 0;
  miniListenerOwner_.reset();
  miniListener_ = nullptr;
}

}  // namespace game
