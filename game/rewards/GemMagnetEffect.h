// Shows coins flying into the coin counter: nothing reaches the balance silently. The
// coins are credited in full, in one committed write, when they are granted; the copies
// only show them, and the counter counts up as they land (the Economy's coins in flight), so
// a kill or a scene change while they fly loses nothing.
//
// Two flights: spawnDiamond for play (copies start where the event happened in the world
// and curl into the counter, which pulses on each arrival) and spawnCoinOnUI for panels
// (a burst out of the flight parent's origin into the collector, a haptic pulse on each
// arrival). Every copy and its tweens live under `_gemparent`, so they end with it.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "game/services/economy.h"

namespace eng {
class Template;
}

namespace game {

class GemMagnetEffect : public eng::Component, public CoinFlight {
  ENG_COMPONENT(GemMagnetEffect)
 public:
  /// A panel burst flies at most this many copies; each is worth more instead.
  static constexpr int kMaxCopies = 100;

  /// One flying coin: an interface element whose local scale is its resting size.
  std::shared_ptr<eng::Template> gemTemplate;
  /// The interface rectangle the copies fly under; its local space is the space of
  /// every local move.
  eng::Ref<eng::Object> _gemparent;
  /// The counter's coin icon. A panel burst flies to its world position; a gem flight to
  /// its local position read as a point of `_gemparent` (so the two share that space).
  eng::Ref<eng::Object> Gemcollector;
  /// The counter that pulses when a gem-flight coin arrives.
  eng::Ref<eng::Object> MoneyUIParent;
  /// Credits `coinAmount` coins at once and flies them from the screen point of world
  /// position `pos`, one coin a copy. Nothing for 0 or less.
  void spawnDiamond(eng::Vec3 pos, int coinAmount);
  /// Credits `coinAmount` coins at once and shows them (showCoinsOnUI). `pos` is unused.
  void spawnCoinOnUI(eng::Vec3 pos, int coinAmount) override;
  /// Shows `coinAmount` coins the caller has credited already: up to 100 copies of 1 each,
  /// or above 100 exactly 100 copies of coinAmount / 100 with the remainder shown at once.
  /// The copies start at the origin of `_gemparent`. Nothing for 0 or less.
  void showCoinsOnUI(int coinAmount) override;

  /// Coins still flying from a flight that stops (its panel hidden) show at once.
  void onDisable() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Object* makeCopy();
  // Coins credited and about to fly: the counter holds them back until they land.
  void beginShowing(int coins);
  // `coins` of this flight have landed (or will not): the counter shows them.
  void landed(int coins);
  // Coins this flight is still showing.
  int inFlight_ = 0;
};

}  // namespace game
