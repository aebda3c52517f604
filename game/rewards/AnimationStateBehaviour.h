// Holds an animated object upright while the poses it is attached to play: after the
// animator poses the bones, the animator's own object goes back to no local rotation
// (whatever turned it, a tween or a push, is undone every frame). Entering and leaving
// a pose change nothing.
#pragma once

#include "engine/puppet/animator.h"

namespace game {

class AnimationStateBehaviour : public eng::StateMachineBehaviour {
  ENG_COMPONENT(AnimationStateBehaviour)
 public:
  void onStateUpdate(eng::Animator& animator) override {
    animator.transform().setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
};

}  // namespace game
