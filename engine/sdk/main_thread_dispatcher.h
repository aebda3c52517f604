// Hands work from any thread to the main thread.
//
//   auto* d = world.emplace<eng::MainThreadDispatcher>();   // on the main thread
//   d->enqueue([] { ... });                                 // from any thread
//
// The queue is drained at the start of every frame (System::beginFrame, World step 2),
// on the thread that steps the world, in the order the work arrived. Work enqueued while
// the queue drains waits for the next frame, so a burst from another thread can never
// hold a frame up. enqueue is the only member that may be called off the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/world.h"

namespace eng {

class MainThreadDispatcher : public System {
 public:
  /// The thread that creates the dispatcher counts as the main thread.
  MainThreadDispatcher();

  /// Queues `work` for the next frame. Safe from any thread.
  void enqueue(std::function<void()> work);

  /// Runs everything queued before this call (the frame loop calls it).
  void beginFrame(World& world) override;
  void drain();

  bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }
  std::thread::id mainThread() const { return mainThread_; }
  /// Work items run so far (main thread only).
  uint64_t executed() const { return executed_; }

 private:
  std::thread::id mainThread_;
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  std::vector<std::function<void()>> running_;
  uint64_t executed_ = 0;
};

}  // namespace eng
