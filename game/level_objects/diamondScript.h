// A gem to collect: the ragdoll touching it pays 5 or 6 coins through the play coin flight
// (credited at once, shown flying into the counter). On a bonus level (not a bonus-hit
// one) the last gem collected wins the level half a second later.
//
// Lifecycle:
//   start           counts itself in the level state's live gems (totalCoinsInLevel).
//   onTriggerEnter  during a run, a collider tagged "Player" (or under a root tagged so)
//                   collects it, once: a haptic pulse, the coins, the count lowered; the
//                   last gem of a bonus level hides only its child "coin" and starts the
//                   win, any other gem hides itself.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace eng {
class Collider;
}

namespace game {

class diamondScript : public eng::Component {
  ENG_COMPONENT(diamondScript)
 public:
  /// Coins a gem pays: a whole-number draw from kCoinsMin up to, not including, kCoinsEnd.
  static constexpr int kCoinsMin = 5;
  static constexpr int kCoinsEnd = 7;
  /// Seconds between the last gem of a bonus level and the win's panel.
  static constexpr float kCompleteAfter = 0.5f;
  /// The visible part hidden while the last gem's win runs on.
  static constexpr const char* kCoinChild = "coin";

  /// Collected already: a gem pays once, however many colliders of the body touch it.
  bool isCollected() const { return collected_; }
  /// What collecting it paid (0 before).
  int coinsPaid() const { return paid_; }

  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
  void reflect(eng::FieldVisitor&) override {}

 private:
  bool collected_ = false;
  int paid_ = 0;
};

}  // namespace game
