// The tutorial's hints that live outside the ragdoll: the hand on the weapon button,
// which belongs to the interface and which the first touch of the weapon-button hint
// level reveals (the schedule's weaponButtonHintLevel). A world service
// (installServices); the game scene's gameManager fills it when it starts, and the
// reference empties with the scene. A world without it, or a scene that gives no hand,
// shows no such hint.
#pragma once

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace game {

struct TutorialHints {
  /// The weapon button's hand: shown once, at the first dismissal of the fling hint on
  /// the weapon-button hint level; nothing hides it again during that level.
  eng::Ref<eng::Object> weaponButtonHand;
};

/// The world's tutorial hints, or null when it has none.
inline TutorialHints* tutorialHints(const eng::World& world) {
  return world.get<TutorialHints>();
}

}  // namespace game
