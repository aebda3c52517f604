// The two clocks of a world: scaled game time and unscaled real time.
#pragma once

#include <cstdint>

namespace eng {

/// Read by every hook. Written only by the frame loop, except the settable fields.
struct Time {
  /// Seconds of scaled time since the previous frame. Inside a physics-step hook it
  /// reads as the step length, so per-step code can use it like per-frame code.
  float deltaTime = 0.0f;
  /// Real seconds since the previous frame, untouched by the time scale.
  float unscaledDeltaTime = 0.0f;
  /// Scaled seconds since the world started.
  double time = 0.0;
  /// Real seconds since the world started.
  double unscaledTime = 0.0;
  /// Scaled time of the physics clock (advances in whole steps).
  double fixedTime = 0.0;
  /// Frames completed so far.
  int64_t frameCount = 0;
  /// True while physics-step hooks and contact events run.
  bool inFixedStep = false;

  // Settable.
  /// Multiplies real time into game time. 0 pauses physics and scaled clocks.
  float timeScale = 1.0f;
  /// Stops scaled time (physics, scaled clocks, scheduled calls, scaled tweens) whatever
  /// timeScale says, so a pause holds even while an effect animates the scale. Unscaled
  /// time and per-frame hooks run on.
  bool paused = false;
  /// Length of one physics step in scaled seconds.
  float fixedDeltaTime = 0.02f;
  /// A long frame (a hitch, a breakpoint) advances game time by at most this much.
  float maximumDeltaTime = 1.0f / 3.0f;
  /// The frame rate the app asks for; the window driver honours it, headless ignores it.
  int targetFrameRate = 60;
};

}  // namespace eng
