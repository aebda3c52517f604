// An animated WebP file written on a worker thread.
//
//   eng::AnimatedWebpWriter w(path, {.width = 270, .height = 480, .expectedFrames = 90});
//   w.addFrame(rgba, 40);      // each frame: RGBA8 rows from the top, shown for 40 ms
//   ...
//   w.finish();                // no more frames; the file appears when state() is Done
//
// Every call returns at once: frames are copied into a queue and encoded, the file
// assembled and written on the writer's own thread, so the thread that draws never
// waits on the encoder. state(), progress() and error() may be read from any thread
// at any time.
//
// The file is written beside its final name (a hidden ".NAME.part") and renamed into
// place only once it is whole, so a cancelled, failed or killed write never leaves a half
// file under the name. An existing file of that name is replaced only by a whole one.
//
// Destroying a writer that has not finished cancels it (and waits for its thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/library_versions.h"

namespace eng {

struct AnimatedWebpOptions {
  /// Picture size in pixels; every frame must be exactly this size.
  int width = 0;
  int height = 0;
  /// Lossy quality 0..100 (ignored when lossless).
  float quality = 70.0f;
  bool lossless = false;
  /// Encoder effort 0 (fastest) .. 6 (smallest file).
  int method = 2;
  /// 0 loops for ever.
  int loopCount = 0;
  /// How many frames the caller means to add, for progress() while they still arrive
  /// (0: unknown; progress then counts against the frames added so far).
  int expectedFrames = 0;
};

class AnimatedWebpWriter {
 public:
  enum class State {
    Encoding,   ///< taking and encoding frames, or writing the file after finish()
    Done,       ///< the file is whole under its name
    Failed,     ///< error() says why; no file was left behind
    Cancelled,  ///< cancel() was called before the file was whole; no file was left
  };

  /// Starts the worker, which first creates the part file (so a folder that cannot be
  /// written fails at once, before any frame is encoded).
  AnimatedWebpWriter(std::filesystem::path path, const AnimatedWebpOptions& options);
  ~AnimatedWebpWriter();
  AnimatedWebpWriter(const AnimatedWebpWriter&) = delete;
  AnimatedWebpWriter& operator=(const AnimatedWebpWriter&) = delete;

  /// Queues a frame shown for `durationMs` (at least 1). False, and the frame dropped,
  /// when it is not width x height RGBA8, after finish() or cancel(), or once the write
  /// has failed.
  bool addFrame(std::vector<uint8_t> rgba, int durationMs);
  /// No more frames: the worker encodes what is queued, then writes the file.
  /// A writer finished with no frame fails ("no frames").
  void finish();
  /// Stops as soon as the frame being encoded is done; removes the part file. No effect
  /// once the file is whole.
  void cancel();
  /// Blocks until the worker is through (Done, Failed or Cancelled) and returns the
  /// state. For callers that may wait (tests, a headless export); never on a frame.
  State wait();

  State state() const { return state_.load(); }
  /// 0..1: the frames encoded of those expected (the file's write is the last step).
  float progress() const;
  /// Why the write failed, naming the file; empty otherwise.
  std::string error() const;
  const std::filesystem::path& path() const { return path_; }
  /// Frames queued but not yet encoded (a producer that may wait can pace itself).
  size_t queued() const;
  int framesAdded() const { return framesAdded_.load(); }

 private:
  struct Frame {
    std::vector<uint8_t> rgba;
    int durationMs = 0;
  };
  void run();
  void fail(std::string why);

  const std::filesystem::path path_;
  const std::filesystem::path partPath_;
  const AnimatedWebpOptions options_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Frame> queue_;
  bool finishing_ = false;
  std::string error_;

  std::atomic<State> state_{State::Encoding};
  std::atomic<bool> cancelled_{false};
  std::atomic<int> framesAdded_{0};
  std::atomic<int> framesEncoded_{0};
  std::atomic<bool> written_{false};
  std::thread worker_;
};

/// libwebp, the one loaded.
LibraryVersion webpLibraryVersion();

/// The text of a state, for logs and reports ("encoding", "done", "failed", "cancelled").
const char* animatedWebpStateName(AnimatedWebpWriter::State state);

}  // namespace eng
