// The camera rig: follows the active ragdoll's spine inside the room, zooms in for a
// bone-break shot (the level's break-shot camera, a role it plays when it wakes).
//
// The rig is an empty object; its child "Main Camera" (the main camera) and that
// camera's child "weaponCam" ride along. Following runs once per physics step.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "game/ragdoll/hit_reactions.h"

namespace game {

class camFollow : public eng::Component, public BreakShotCamera {
  ENG_COMPONENT(camFollow)
 public:
  /// What the rig follows (the active player's spine, set by the loader).
  eng::Ref<eng::Object> target;
  /// Smoothing rate, per second.
  float followSpeed = 3.0f;
  /// Target position minus rig position when last measured.
  eng::Vec3 offset{0.0f};
  /// The rig's position when last measured; its z is the rig's fixed depth.
  eng::Vec3 defaultPos{0.0f};
  /// Allowed rig heights (min, max).
  eng::Vec2 yClamp{-1000.0f, 1000.0f};
  /// Allowed rig x (min, max) when following in x.
  eng::Vec2 xClamp{-1.0f, 1.0f};
  /// The main camera's normal field of view, degrees.
  float defaultView = 60.0f;
  /// Follow the target's x within xClamp; otherwise stay within 0.15 of the centre line.
  bool isFollowInx = false;

  /// offset = target - rig with its y zeroed; defaultPos = rig.
  void calculateOffset();
  /// The same, keeping the y difference.
  void recalculateOffset();
  /// The break-shot zoom: 15 degrees in over 0.1 s, back after 2 s over 1 s (unscaled).
  void ZoomInCamera();
  void enableMiniGameCamera();

  // The break shot's camera.
  void followInX(bool on) override { isFollowInx = on; }
  void zoomInCamera() override { ZoomInCamera(); }

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
