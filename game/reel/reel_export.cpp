/*
 * Draws a fling's reel from first frame to last on the calling thread and returns once the writer
 * is through. exportLastFling takes the recorded fling from the live world, builds a replay world
 * from it and passes that to writeReel, which runs a BreakReel over it. A failure before writeReel
 * comes back as an error text with the frame count and size left at 0.
 */
#include "game/reel/reel_export.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "engine/ui/ui_system.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/reel/break_reel.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_world.h"
#include "game/services/content_access.h"

namespace game {

eng::DrawList2D reelOverlay(eng::World& replayWorld) {
  auto* ui = replayWorld.get<eng::UiSystem>();
  if (ui == nullptr) return {};
  // A break shot shows while its x-ray camera's object is active (the replay puts that
  // back frame by frame); the panel, interface, is left as the run ended, so it is shown
  // for the build alone.
  std::vector<eng::Object*> panels;
  for (SkeletonBreakLogic* view : replayWorld.findObjectsOfType<SkeletonBreakLogic>(true)) {
    eng::Camera* camera = view->skeletonCamera.get();
    eng::Object* panel = view->skeletonUI.get();
    if (camera != nullptr && panel != nullptr && camera->object().activeInHierarchy())
      panels.push_back(panel);
  }
  if (panels.empty()) return {};
  // The panels are switched on just for the build, so their own flags are noted first and put back
  // afterwards.
  std::vector<bool> wasActive;
  for (eng::Object* panel : panels) {
    wasActive.push_back(panel->activeSelf());
    panel->setActive(true);
  }
  // The filter keeps or drops whole canvases: one is kept as soon as a single chosen panel belongs
  // to it.
  eng::DrawList2D list = ui->build(replayWorld, [&](const eng::Canvas& canvas) {
    for (const eng::Object* panel : panels)
      if (panel->isChildOf(&canvas.object())) return true;
    return false;
  });
  for (size_t i = 0; i < panels.size(); ++i) panels[i]->setActive(wasActive[i]);
  return list;
}

ReelResult writeReel(ReplayWorld& replay, eng::Renderer& renderer,
                     const std::filesystem::path& path) {
  const eng::Vec2 screen{static_cast<float>(renderer.width()),
                         static_cast<float>(renderer.height())};
  BreakReel reel(path, replay.duration(), screen, [&replay](double t, eng::Renderer& r) {
    // The seek comes first because reelOverlay reads which x-ray cameras are active at the moment
    // it is called.
    replay.seekTime(t);
    r.submitOverlay(reelOverlay(replay.world()));
    replay.draw(r);
  });
  // drawNext also returns true without drawing while the queue is full, so the loop sleeps a
  // little instead of spinning.
  while (reel.drawNext(renderer))
    if (reel.writer().queued() >= BreakReel::kMaxQueued)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (reel.state() == eng::AnimatedWebpWriter::State::Encoding) reel.writer().wait();
  ReelResult result;
  result.frames = reel.framesDrawn();
  result.width = reel.size().x;
  result.height = reel.size().y;
  if (reel.state() != eng::AnimatedWebpWriter::State::Done) {
    result.error = reel.error();
    // ok() takes an empty error for success, so a write that ended without a message is given one.
    if (result.error.empty())
      result.error = fmt::format("the reel {} was not written", path.string());
  }
  return result;
}

ReelResult exportLastFling(eng::World& live, eng::Renderer& renderer,
                           const std::filesystem::path& path) {
  ReelResult result;
  const ReplayRecorder* recorder = ReplayRecorder::of(live);
  std::shared_ptr<const FlingRecording> fling = recorder ? recorder->lastFling() : nullptr;
  // Null covers both a world without a recorder and a recorder that has no fling.
  if (!fling) {
    result.error = fmt::format("no reel {}: the run had no fling to play again", path.string());
    return result;
  }
  const ContentAccess* content = live.get<ContentAccess>();
  std::string why;
  std::unique_ptr<ReplayWorld> replay = ReplayWorld::build(
      *fling, content ? content->library().root() : std::filesystem::path(), &why);
  if (!replay) {
    result.error =
        fmt::format("no reel {}: the fling cannot be played again ({})", path.string(), why);
    return result;
  }
  return writeReel(*replay, renderer, path);
}

}  // namespace game
