// The x-ray skeleton view of one character: the break shot shown when a bone breaks.
//
// Only the data and the shared flags live here so far; the break shot itself is not
// built yet (RendereBreakBone does nothing).
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"

namespace game {

class gameManager;

class SkeletonBreakLogic : public eng::Component {
  ENG_COMPONENT(SkeletonBreakLogic)
 public:
  /// Bone markers of the skeleton model, each named after one bone of the bone table.
  std::vector<eng::Ref<eng::Object>> bons;
  /// The x-ray camera; its object is inactive except during a break shot.
  eng::Ref<eng::Camera> skeletonCamera;
  /// The panel showing the x-ray picture; inactive except during a break shot.
  eng::Ref<eng::Object> skeletonUI;
  /// True from the start of a break shot until its roll tween completes.
  bool isRendering = false;
  /// The skeleton camera's field of view (degrees), read on the first frame.
  float defaultView = 0.0f;
  eng::Ref<gameManager> gm;
  /// Plays the crack sound.
  eng::Ref<eng::AudioSource> audioSrc;
  /// Marker counter of the developer key.
  int index = 0;

  /// The latest bone hit came from a weapon. Shared by every view; survives scene loads.
  static inline bool isbreakByWeapon = false;
  /// The player currently holds a weapon. Shared; survives scene loads.
  static inline bool isWeaponPicked = false;

  /// Plays a break shot for the named bone (not built yet: does nothing).
  void RendereBreakBone(const std::string& boneName, const std::string& breakBy = "") {
    (void)boneName;
    (void)breakBy;
  }

  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
