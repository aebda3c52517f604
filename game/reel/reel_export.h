// A fling's reel drawn whole and written, waiting for the writer: `--export-reel` at the
// end of a run, and the tests.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace game {

class ReplayWorld;

struct ReelResult {
  /// Empty when the file is whole; otherwise what went wrong, naming the file.
  std::string error;
  int frames = 0;
  int width = 0;
  int height = 0;
  bool ok() const { return error.empty(); }
};

/// Draws every frame of the replay's reel with `renderer` (a GL one on a current context;
/// a headless one hands black frames) and writes it to `path`; returns when the file is
/// whole or the write has failed.
ReelResult writeReel(ReplayWorld& replay, eng::Renderer& renderer,
                     const std::filesystem::path& path);

/// The same for the live world's last fling, played again in a replay world of its own.
/// Fails (saying so) when the level had no fling or its replay cannot be built.
ReelResult exportLastFling(eng::World& live, eng::Renderer& renderer,
                           const std::filesystem::path& path);

/// What a reel frame shows over the replay's 3D picture: the x-ray panel of every
/// x-ray view in the replay world, when it shows (its other interface, drawn as the run
/// ended, is not the fling's).
eng::DrawList2D reelOverlay(eng::World& replayWorld);

}  // namespace game
