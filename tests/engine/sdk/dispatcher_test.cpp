#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/sdk/sdk.h"

namespace {

// Four threads raise 100,000 events each into the dispatcher while the main thread keeps
// stepping the world: every one runs, once, on the main thread, each thread's in the order
// it raised them.
TEST(MainThreadDispatcher, EventsFromFourThreadsAllRunOnTheMainThreadInTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 100000;
  eng::World world;
  eng::Sdks* sdks = eng::installSdks(world, {});
  eng::MainThreadDispatcher& dispatcher = sdks->dispatcher();

  // Main thread only: a race on these is what the thread sanitizer would flag.
  std::vector<int> next(kThreads, 0);
  int outOfOrder = 0;
  int offMainThread = 0;

  std::atomic<int> raised{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        dispatcher.enqueue([&, t, i] {
          if (next[t] != i) ++outOfOrder;
          next[t] = i + 1;
          if (!dispatcher.isMainThread()) ++offMainThread;
        });
        raised.fetch_add(1, std::memory_order_relaxed);
      }
    });
  int frames = 0;
  while (raised.load() < kThreads * kPerThread) {
    world.step(1.0f / 60.0f);
    ++frames;
  }
  for (auto& t : threads) t.join();
  world.step(1.0f / 60.0f);  // whatever arrived after the last frame's drain

  EXPECT_EQ(next, std::vector<int>(kThreads, kPerThread));
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(offMainThread, 0);
  EXPECT_EQ(dispatcher.executed(), static_cast<uint64_t>(kThreads * kPerThread));
  EXPECT_GT(frames, 0) << "the main thread drained while the threads raised";
}

TEST(MainThreadDispatcher, WorkQueuedWhileDrainingWaitsForTheNextFrame) {
  eng::World world;
  auto* d = world.emplace<eng::MainThreadDispatcher>();
  std::vector<int> order;
  d->enqueue([&] {
    order.push_back(1);
    d->enqueue([&] { order.push_back(3); });
  });
  d->enqueue([&] { order.push_back(2); });
  world.step(0.016f);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  world.step(0.016f);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
