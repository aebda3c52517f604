// A multiplier level's gate: labelled "x" and its number, it releases that many mini
// players, one a frame, when the character flies through it, then it is gone.
//
// Lifecycle:
//   start           writes the label ("x20").
//   onTriggerEnter  a collider tagged "Player" (a joint of the character) starts the
//                   controlled character's burst from this gate and deactivates the gate,
//                   so it fires once. Anything else (a mini player, a weapon) passes.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/text.h"

namespace game {

class BossMultiplier : public eng::Component {
  ENG_COMPONENT(BossMultiplier)
 public:
  /// Shows the gate's number.
  eng::Ref<eng::Text> multiplierText;
  /// Mini players the gate releases.
  int multiplier = 20;

  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
  void reflect(eng::FieldVisitor& v) override {
    eng::field(v, "multiplierText", multiplierText);
    eng::field(v, "multiplier", multiplier);
  }
};

}  // namespace game
