// The game's world as the game benches measure it: quiet log, the fixed seed, scripted
// input, built by the one world builder the game and its tests use.
#pragma once

#include <memory>
#include <utility>

#include "engine/input/scripted_input.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "game/world_builder.h"

inline game::GameWorld benchGameWorld() {
  eng::Log::get().setEcho(false);
  eng::Random::shared().seed(12345);
  game::WorldBackends backends;
  backends.input = std::make_unique<eng::ScriptedInput>();
  return game::buildWorld(std::move(backends));
}
