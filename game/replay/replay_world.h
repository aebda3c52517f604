// A fling played again: a second, headless world built by the world builder on
// in-memory saved progress, ads and analytics, given the live world's level start and
// run through the recorded frames (their real lengths, input and screen sizes), so it
// is the run itself. While it runs it keeps, for each frame from the release on, the
// pose every object was drawn at (and which objects and renderers showed), then stops;
// seek() puts that picture back, between two frames when asked, and draw() hands it to a
// renderer. The live world and the shared random sequence are left as they were.
//
//   std::string why;
//   auto replay = ReplayWorld::build(*ReplayRecorder::of(live)->lastFling(), root, &why);
//   for (int f = 0; f < replay->frameCount(); ++f) { replay->seek(f); replay->draw(renderer); }
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/replay/fling_recording.h"
#include "game/world_builder.h"

namespace game {

class ReplayWorld {
 public:
  ~ReplayWorld();
  ReplayWorld(const ReplayWorld&) = delete;
  ReplayWorld& operator=(const ReplayWorld&) = delete;

  /// Builds the world and runs the recording through it (the level's start-up and every
  /// frame to the recording's end). `contentRoot` is the live world's content folder
  /// (empty: the game's own). Null, with the reason in `why`, when the world cannot be
  /// built or the game scene not loaded.
  static std::unique_ptr<ReplayWorld> build(const FlingRecording& recording,
                                            const std::filesystem::path& contentRoot,
                                            std::string* why = nullptr);

  /// Frames kept: the release's and every recorded frame after it (at least 1).
  int frameCount() const { return static_cast<int>(frameTimes_.size()); }
  /// Real seconds from the release frame to frame `i` as the player lived them (the
  /// live run's frame lengths: a break shot's slow motion is in the frames, not here).
  double frameTime(int i) const { return frameTimes_.at(static_cast<size_t>(i)); }
  /// Seconds from the first kept frame to the last.
  double duration() const { return frameTimes_.empty() ? 0.0 : frameTimes_.back(); }
  /// The frame whose time is at or just before `seconds` (clamped), and how far it is to
  /// the next one (0..1).
  void frameAt(double seconds, int* frame, float* between) const;

  /// Physics steps the fling ran (after the release frame).
  int stepCount() const { return static_cast<int>(bodies_.empty() ? 0 : bodies_.size() - 1); }
  /// Every enabled rigid body's position after physics step `i` of the fling (0: before
  /// the first), in the order the replay world lists them, as the live run had them.
  const std::vector<eng::Vec3>& bodiesAfterStep(int i) const {
    return bodies_.at(static_cast<size_t>(i));
  }
  /// The first step whose bodies differ from the live run's, or -1 when every step the
  /// recording kept matches exactly.
  int firstDriftStep() const { return firstDrift_; }

  /// Puts every object where it was drawn at frame `frame`, `between` (0..1) of the way
  /// to the next, then turns the camera about the orbit.
  void seek(int frame, float between = 0.0f);
  /// Seeks to a time in seconds (frameAt).
  void seekTime(double seconds);
  int frame() const { return frame_; }

  /// The orbit: degrees about the world's up through the pivot (yaw, right positive) and
  /// about the camera's right (pitch, up positive), clamped to what the room shows; the
  /// next seek turns the camera.
  void setOrbit(float yawDegrees, float pitchDegrees);
  float orbitYaw() const { return yaw_; }
  float orbitPitch() const { return pitch_; }
  static constexpr float kMaxYaw = 65.0f;
  static constexpr float kMaxPitch = 40.0f;

  /// Draws the replay world as it stands with `renderer` (the live window's or an
  /// offscreen one); the overlay is the renderer's own (submitOverlay).
  void draw(eng::Renderer& renderer);

  /// The replay world itself (read it; do not step it).
  eng::World& world() { return *built_.world; }
  /// Its main camera, or null.
  eng::Camera* camera() const;

 private:
  struct Pose {
    eng::Vec3 position{0.0f};
    eng::Quat rotation = eng::quatIdentity();
    eng::Vec3 scale{1.0f};
  };
  /// One object's frames, from the first it existed in.
  struct Track {
    eng::Ref<eng::Object> object;
    int first = 0;
    std::vector<Pose> poses;
    /// Bit 0: active; bit 1 + k: its k-th renderer enabled.
    std::vector<uint8_t> flags;
    std::vector<eng::Ref<eng::Component>> renderers;
    bool changes = false;
  };
  class Tape;
  friend class Tape;

  ReplayWorld() = default;
  void captureFrame();
  void captureStep();
  void finish(const FlingRecording& recording);
  void applyOrbit();

  GameWorld built_;
  std::vector<Track> tracks_;
  std::vector<double> frameTimes_;
  std::vector<float> fieldOfView_;
  std::vector<std::vector<eng::Vec3>> bodies_;
  eng::Ref<eng::Object> cameraObject_;
  eng::Ref<eng::Object> pivotObject_;
  int firstDrift_ = -1;
  int frame_ = 0;
  float between_ = 0.0f;
  float yaw_ = 0.0f, pitch_ = 0.0f;
  // While the recording runs: the tape keeps each physics step's bodies, each drawn frame.
  bool stepping_ = false;
  bool drawing_ = false;
  std::unordered_map<const eng::Object*, size_t> trackIndex_;
};

}  // namespace game
