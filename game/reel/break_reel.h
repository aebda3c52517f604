// The break reel: a short clip of a fling, drawn frame by frame from its replay and
// written as an animated WebP by a writer on its own thread.
//
// A reel is one frame every kFrameMs of the fling as the player lived it (the break
// shots' slow motion included, x-ray pictures and all), from the release on, for at
// most kMaxSeconds. Each frame is drawn with a renderer that copies it (Renderer::
// captureNextFrame), so the window draws the reel's frames between its own without
// showing them, and a run without a window draws them on an offscreen context.
//
//   BreakReel reel(path, replay.duration(), screen, [&](double t, eng::Renderer& r) {...});
//   while (reel.drawNext(renderer)) {}   // a window: one call a frame
//   reel.writer().wait();
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/media/animated_webp.h"
#include "engine/render/renderer.h"

namespace game {

class BreakReel {
 public:
  /// One reel frame for every this many ms of the fling.
  static constexpr int kFrameMs = 40;
  /// The longest reel, in seconds of the fling.
  static constexpr double kMaxSeconds = 10.0;
  /// The longer side of a reel's picture, in pixels.
  static constexpr int kLongSide = 640;
  /// Frames queued for the writer past which drawNext() waits a frame for it to catch up
  /// (a window never blocks; memory stays a few MiB).
  static constexpr size_t kMaxQueued = 6;

  /// Draws the fling as it was `seconds` after the release with the renderer given (the
  /// copy is already asked for: draw exactly one frame).
  using DrawAt = std::function<void(double seconds, eng::Renderer& renderer)>;

  /// Starts the writer on `path` for a fling `durationSeconds` long drawn on a screen
  /// of `screen` pixels (the reel keeps its shape).
  BreakReel(std::filesystem::path path, double durationSeconds, eng::Vec2 screen, DrawAt drawAt);

  /// Frames in a reel of a fling that long: one at 0 s and one every kFrameMs after, up to
  /// kMaxSeconds.
  static int frameCount(double durationSeconds);
  /// The reel's picture size for a screen of that shape: kLongSide on its longer side,
  /// both even.
  static glm::ivec2 pictureSize(eng::Vec2 screen);

  /// Draws the next frame and hands its copy to the writer, unless the writer is behind
  /// (then it waits for a later call). False once every frame is handed over and the
  /// writer told to finish, or the write has ended (failed, cancelled).
  bool drawNext(eng::Renderer& renderer);
  /// Frames drawn and handed to the writer.
  int framesDrawn() const { return drawn_; }
  int frames() const { return frames_; }
  glm::ivec2 size() const { return size_; }

  /// 0..1: frames encoded of the reel's frames; 1 once the file is whole.
  float progress() const { return writer_->progress(); }
  /// The writer's state, or Failed when a frame could not be drawn.
  eng::AnimatedWebpWriter::State state() const;
  /// Why the reel failed, naming the file; empty otherwise.
  std::string error() const;
  eng::AnimatedWebpWriter& writer() { return *writer_; }
  /// Stops drawing and writing; nothing is left under the name.
  void cancel();

 private:
  DrawAt drawAt_;
  glm::ivec2 size_{0};
  int frames_ = 0;
  int drawn_ = 0;
  // Captures are handed over inside the renderer's draw; how many came back.
  int copies_ = 0;
  std::string error_;
  std::unique_ptr<eng::AnimatedWebpWriter> writer_;
};

/// The file name a reel saved by the player gets: the game's name, the level and the
/// local time ("bonecrux-reel-level-12-20270103-231502"), without extension.
std::string reelFileStem(int level, int year, int month, int day, int hour, int minute, int second);

}  // namespace game
