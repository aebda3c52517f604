// A world with a tween system, stepped by whole frames of real time.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/tween/tween.h"

namespace eng::test {

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    Log::get().setEcho(false);
    Log::get().clear();
    tweens = world.emplace<TweenSystem>();
  }

  /// Frames of `dt` real seconds until `seconds` have passed.
  void play(float seconds, float dt = kDt) {
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    world.run(frames, dt);
  }

  static constexpr float kDt = 0.05f;
  World world;
  TweenSystem* tweens = nullptr;
  float value = 0.0f;
};

}  // namespace eng::test
