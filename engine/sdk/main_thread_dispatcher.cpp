#include "engine/sdk/main_thread_dispatcher.h"

namespace eng {

MainThreadDispatcher::MainThreadDispatcher() : mainThread_(std::this_thread::get_id()) {}

void MainThreadDispatcher::enqueue(std::function<void()> work) {
  if (!work) return;
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(work));
}

void MainThreadDispatcher::beginFrame(World&) {
  drain();
}

void MainThreadDispatcher::drain() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.swap(queue_);
  }
  // Run outside the lock: the work may enqueue more (it waits for the next drain).
  for (auto& work : running_) {
    work();
    ++executed_;
  }
  running_.clear();
}

}  // namespace eng
