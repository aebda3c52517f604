#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"

namespace {

// Earned-reward events raised from four threads at once while the main thread keeps
// stepping the world: the dispatcher must run every grant, each on the main thread.
TEST(MainThreadDispatcher, EarnedRewardsFromFourThreadsAllRunOnTheMainThread) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 25000;
  eng::World world;
  eng::Sdks* sdks = eng::installSdks(world, {});
  eng::MainThreadDispatcher& dispatcher = sdks->dispatcher();
  std::shared_ptr<eng::RewardedAd> ad = sdks->ads().createRewarded("unit");

  int grants = 0;  // main thread only: a race here is what TSan would flag
  int offMainThread = 0;
  ad->onUserEarnedReward.addListener([&](const eng::AdReward&) {
    dispatcher.enqueue([&] {
      ++grants;
      if (!dispatcher.isMainThread()) ++offMainThread;
    });
  });

  std::atomic<int> raised{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        ad->onUserEarnedReward.invoke(eng::AdReward{"Reward", 1.0});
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

  EXPECT_EQ(grants, kThreads * kPerThread);
  EXPECT_EQ(offMainThread, 0);
  EXPECT_EQ(dispatcher.executed(), static_cast<uint64_t>(kThreads * kPerThread));
  EXPECT_GT(frames, 0);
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
