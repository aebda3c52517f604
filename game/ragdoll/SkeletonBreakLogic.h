// The x-ray skeleton view of one character: the break shot shown when a bone breaks.
//
// One sits on each character's skeleton model. A break shot plays a random crack,
// rolls the skeleton camera onto the broken bone's marker and shows the x-ray panel
// until a 0.2 s roll tween (scaled time) completes; it dips the world's time scale and
// physics step for a moment unless a weapon did it (the last bone always dips).
//
// Lifecycle:
//   start   reads the skeleton camera's field of view (defaultView).
// The crack sounds come from the level's controlled character role, the camera's moves
// from its break-shot camera (game/ragdoll/hit_reactions.h), when it has them.
//   update  the developer key S: puts the camera on the next marker.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"

namespace eng {
class World;
}

namespace game {

// The two shared flags a break shot reads (isbreakByWeapon, isWeaponPicked) are the
// level state's (game/services/level_state.h): they outlive scene loads and start fresh
// with a new world.

/// Physics step length at time scale 1, seconds; the dip scales it with the time scale.
inline constexpr float kPhysicsStep = 0.02f;

class SkeletonBreakLogic : public eng::Component {
  ENG_COMPONENT(SkeletonBreakLogic)
 public:
  /// Bone markers of the skeleton model, each named after one bone of the bone table;
  /// a marker's local position is where the camera goes to show that bone.
  std::vector<eng::Ref<eng::Object>> bons;
  /// The x-ray camera (a sibling of the markers); its object is inactive except during
  /// a break shot.
  eng::Ref<eng::Camera> skeletonCamera;
  /// The panel showing the x-ray picture; inactive except during a break shot.
  eng::Ref<eng::Object> skeletonUI;
  /// True from the start of a break shot until its roll tween completes.
  bool isRendering = false;
  /// The skeleton camera's field of view (degrees), read on the first frame.
  float defaultView = 0.0f;
  /// Plays the crack sound.
  eng::Ref<eng::AudioSource> audioSrc;
  /// Marker counter of the developer key.
  int index = 0;

  /// Plays a break shot for the named bone; dropped whole while one is showing.
  /// `breakBy` has no effect here. A name with no marker plays the crack and leaves
  /// isRendering set, so this view shows no further shots.
  void RendereBreakBone(const std::string& boneName, const std::string& breakBy = "");

  /// The slow-motion dip: the time scale drops to 0.1 at once, then ramps back to 1
  /// over 0.5 s of real time after 0.05 s; the physics step follows it (scale x 0.02 s).
  /// `onRampComplete` runs when the ramp ends, or when a later dip takes over. Bound to
  /// no object: a scene load in the middle does not stop it.
  static void playSlowMotion(eng::World& world, std::function<void()> onRampComplete = {});

  void start() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
