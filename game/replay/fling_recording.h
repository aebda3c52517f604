// What it takes to play a level's last fling again: the world as the level's scene
// started from, and every frame since (its real length, the input it read, the screen
// size), up to the moment the recording was taken. Same-start, same-frames runs are
// step-identical, so re-running these frames in a fresh world is the run itself.
//
// Made by the ReplayRecorder (replay_recorder.h) and read by ReplayWorld
// (replay_world.h); immutable once handed out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/platform/clock.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/time/time.h"
#include "game/services/tunables.h"
#include "game/settings/Settings.h"

namespace game {

/// One frame of the live world after the level's scene was built.
struct RecordedFrame {
  /// The real seconds the frame was stepped with.
  float dt = 0.0f;
  /// The drawable size it was drawn at (a camera's aspect decides where a touch lands).
  eng::Vec2 screen{0.0f};
  /// The raw input events it applied, in order.
  std::vector<eng::InputEvent> events;
  /// Physics steps it ran.
  int steps = 0;
  /// The clock's settings the frame ran with. A tween that outlives a scene load (the
  /// ramp back from a break shot's slow motion) may move them in the live world, where
  /// the replay world has no such tween, so the replay takes them from here.
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;
  bool paused = false;
};

/// The world as a level's scene starts from: what survives a scene load in the services
/// and the clocks, taken after the old scene's objects are gone and before the new
/// scene's builder runs.
struct LevelStart {
  int scene = -1;
  std::vector<eng::PreferenceEntry> prefs;
  Tunables tunables;
  std::array<float, kSettingCount> settings{};
  // The level state's part that outlives a scene load.
  bool isBonusLevel = false, isBonusHitLevel = false, isBossLevel = false,
       isMultiplierLevel = false;
  bool isbreakByWeapon = false, isWeaponPicked = false;
  float fallPlayerTime = 0.5f;
  double thrownBreakReadyAt = 0.0;
  int selectedWeaponeId = -1;
  eng::Random::State random{};
  eng::Time time;
  double accumulator = 0.0;
  eng::LocalDateTime clock;
  /// Where the pointer was (its position survives a load; a press is not carried).
  eng::Vec2 pointer{0.0f};
  /// The ad network had initialised and showed its banner (whose strip the interface
  /// leaves free, so it moves where a touch lands).
  bool adsReady = false;
  bool bannerShowing = false;
};

struct FlingRecording {
  LevelStart start;
  /// Every frame from the first after the scene was built to the last recorded.
  std::vector<RecordedFrame> frames;
  /// The frame (index into frames) in whose update the fling was released: its impulse
  /// moves the bodies from the physics steps of the next frame on.
  int releaseFrame = -1;
  /// Frames to re-run: up to the next fling's release or the end of the recording.
  int endFrame = 0;
  /// Physics steps from the release to endFrame (the replay's length in steps).
  int steps = 0;
  /// The live world's body positions after each of those steps (and before the first),
  /// in the order the world lists its enabled rigid bodies: the replay checks itself
  /// against them.
  std::vector<std::vector<eng::Vec3>> liveBodies;
};

}  // namespace game
