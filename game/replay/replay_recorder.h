// Records the level being played so its last fling can be played again: the world as
// the level's scene started from, then every frame's real length, input and screen
// size, and, from each fling's release, where every body is after each physics step.
//
// A world service (installServices) and a system: it takes the start when a scene is
// built, a frame at the start of each frame (after the input is read), and notices a
// fling after the frame's updates. A held world (an open replay) records nothing, since
// it runs no frames. Replay worlds switch their own recorder off.
//
//   if (auto rec = ReplayRecorder::of(world)->lastFling()) ReplayWorld::build(*rec, ...);
#pragma once

#include <memory>

#include "engine/core/world.h"
#include "game/replay/fling_recording.h"

namespace game {

class ReplayRecorder : public eng::System {
 public:
  /// The replay shows at most this many physics steps after a release (10 s).
  static constexpr int kMaxSteps = 500;

  static ReplayRecorder* of(const eng::World& world) { return world.get<ReplayRecorder>(); }

  /// Off: records nothing from now on and drops what it had.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }

  /// A fling was released in this level (and a recording of it can be made).
  bool hasFling() const { return enabled_ && releaseFrame_ >= 0; }
  /// A copy of the recording of this level's last fling, up to this frame; null when
  /// no fling was released in this level.
  std::shared_ptr<const FlingRecording> lastFling() const;

  void sceneBuilding(eng::World& world) override;
  void beginFrame(eng::World& world) override;
  void fixedStep(eng::World& world, float dt) override;
  void lateUpdate(eng::World& world) override;
  /// The end of a frame: the clock's settings the next frame starts with.
  void render(eng::World& world) override;

 private:
  void recordBodies(const eng::World& world);
  void takeClock(const eng::World& world);

  bool enabled_ = true;
  bool started_ = false;
  FlingRecording rec_;
  int releaseFrame_ = -1;
  int flingsSeen_ = 0;
  struct Clock {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    bool paused = false;
  } clock_;
};

}  // namespace game
