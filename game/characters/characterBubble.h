// The bubble that drifts over the welcome screen offering a character the player does
// not own, for one level: free on the early levels, for a rewarded ad later.
//
// Lifecycle: the loader shows it on the levels the schedule gives it; its first frames
// pick the character (one try per frame, never character 10's like: a definition can
// keep a character out of the bubble), show its portrait and wire the tap; every frame
// it drifts to a new point of its square once it reached the last. Starting the run
// bursts it and takes its tap away (gameManager::startGame).
//
// What a tap does belongs to the scene's controller, which sets the three calls when it
// wakes: the offered character, a free trial, a trial for an ad.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/time/routine.h"

namespace eng {
class CanvasGroup;
class Image;
}  // namespace eng

namespace game {

class characterBubble : public eng::Component {
  ENG_COMPONENT(characterBubble)
 public:
  /// Half the side of the square the bubble wanders in, and its speed (per second), in
  /// the units of its parent.
  float bubbleArea = 2.0f;
  eng::Vec3 bubbleDefaultPos{0.0f};
  float speed = 4.0f;
  eng::Ref<eng::Image> charImage;
  eng::Ref<eng::Object> bubbleGlow;
  eng::Ref<eng::Object> bubbleBlast;
  eng::Ref<eng::CanvasGroup> bubbleCanvasGroup;

  /// Set by the scene's controller: the character offered; the free tap; the ad tap.
  std::function<void(int)> onOffer;
  std::function<void()> onFreeClaim;
  std::function<void()> onAdClaim;
  /// The character offered, -1 while none is found yet.
  int offered = -1;
  /// The tap is free (no rewarded ad).
  bool free = false;

  /// Hides the glow, shows the burst and fades the bubble out, then switches it off.
  void BlastBubble();
  /// Takes the tap away.
  void DisableButtons();
  /// The free tap: the trial starts now.
  void onFreeBubbleClick();

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  eng::Routine choose();
};

}  // namespace game
