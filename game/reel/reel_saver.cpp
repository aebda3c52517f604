/*
 * Runs a reel as a small state machine beside the replay viewer. save() enters Drawing, frame()
 * draws until the BreakReel wants no more calls and enters Encoding, and follow() reads the
 * writer's state to reach Saved or Failed, then Idle when the toast has had its time. frame() and
 * lateUpdate() both go through follow(), the second only while the live world is not held. Phase
 * changes end in show(), which makes the toast text anew from the phase and sends it to both
 * panels.
 */
#include "game/reel/reel_saver.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/pictures_directory.h"
#include "game/reel/ReelToast.h"
#include "game/reel/reel_export.h"
#include "game/replay/replay_world.h"
#include "game/services/content_access.h"
#include "game/services/level_state.h"

namespace game {

bool ReelSaver::save(eng::World& live, ReplayWorld& replay, eng::Vec2 screen) {
  if (busy()) return false;
  reel_.reset();
  error_.clear();
  shownFor_ = 0.0f;
  const std::filesystem::path folder = folder_.empty() ? eng::picturesDirectory() : folder_;
  // create_directories returns false for a folder that already exists, so the error code is tested
  // and not the result.
  std::error_code ec;
  if (folder.empty()) {
    error_ = "there is no pictures folder or home folder to save it in";
  } else if (std::filesystem::create_directories(folder, ec); ec) {
    error_ = fmt::format("cannot make the folder '{}': {}", folder.string(), ec.message());
  }
  if (error_.empty()) {
    const eng::Clock* clock = live.get<eng::Clock>();
    const eng::LocalDateTime now = clock ? clock->now() : eng::LocalDateTime{};
    const LevelState* level = levelState(live);
    // The name is only as fine as a second, so an empty path back is reported as too many reels in
    // that second. Without a level state the name carries level 0.
    path_ = eng::freshFileIn(folder,
                             reelFileStem(level ? level->level : 0, now.year, now.month, now.day,
                                          now.hour, now.minute, now.second),
                             "webp");
    if (path_.empty())
      error_ = fmt::format("too many reels of this second in '{}'", folder.string());
  }
  if (!error_.empty()) {
    phase_ = Phase::Failed;
    eng::logLine("reel: not saved: {}", error_);
    show(live);
    return false;
  }
  // The replay is the one frame() is handed: the viewer's, alive while it draws.
  reel_ = std::make_unique<BreakReel>(path_, replay.duration(), screen,
                                      [this](double t, eng::Renderer& r) {
                                        // Returning without a draw delivers no copy, which
                                        // BreakReel treats as a failed frame.
                                        if (drawing_ == nullptr) return;
                                        r.submitOverlay(reelOverlay(drawing_->world()));
                                        drawing_->seekTime(t);
                                        drawing_->draw(r);
                                      });
  phase_ = Phase::Drawing;
  eng::logLine("reel: saving {} ({} frames)", path_.string(), reel_->frames());
  show(live);
  return true;
}

void ReelSaver::frame(eng::World& live, ReplayWorld& replay, eng::Renderer& renderer, float dt) {
  if (phase_ == Phase::Drawing && reel_) {
    // The viewer seeks and submits its own overlay after this; the overlay is put back
    // all the same, for a caller that does not.
    const eng::DrawList2D overlay = renderer.overlay();
    drawing_ = &replay;
    // False means either that the last frame was handed over or that the write ended early;
    // follow() below tells them apart in the same call.
    if (!reel_->drawNext(renderer)) phase_ = Phase::Encoding;
    drawing_ = nullptr;
    renderer.submitOverlay(overlay);
  }
  follow(live, dt);
}

void ReelSaver::replayClosing(eng::World& live) {
  if (phase_ != Phase::Drawing || !reel_) return;
  reel_->cancel();
  // Leaving Drawing here keeps follow() from meeting the cancelled writer and replacing the error
  // set below.
  phase_ = Phase::Failed;
  error_ = "the replay was closed before the reel was drawn";
  eng::logLine("reel: not saved: {}", error_);
  shownFor_ = 0.0f;
  show(live);
}

void ReelSaver::lateUpdate(eng::World& world) {
  if (world.held()) return;  // the viewer drives it then
  // Drawing needs the replay: with no viewer open to draw it, nothing more will come.
  if (phase_ == Phase::Drawing) replayClosing(world);
  follow(world, world.time().unscaledDeltaTime);
}

float ReelSaver::progress() const {
  if (!reel_) return 0.0f;
  if (phase_ == Phase::Saved) return 1.0f;
  // Drawing and encoding run side by side; the encoding is the slower and comes last.
  const float drawn =
      reel_->frames() > 0 ? static_cast<float>(reel_->framesDrawn()) / reel_->frames() : 0.0f;
  // With half the frames drawn and a quarter encoded this gives 0.1 + 0.2 = 0.3. The cap keeps the
  // toast below 100% until the phase is Saved.
  return std::min(0.2f * drawn + 0.8f * reel_->progress(), 0.99f);
}

void ReelSaver::follow(eng::World& live, float dt) {
  if (phase_ == Phase::Drawing || phase_ == Phase::Encoding) {
    switch (reel_->state()) {
      case eng::AnimatedWebpWriter::State::Encoding:
        break;
      case eng::AnimatedWebpWriter::State::Done:
        phase_ = Phase::Saved;
        shownFor_ = 0.0f;
        eng::logLine("reel: saved {}", path_.string());
        break;
      case eng::AnimatedWebpWriter::State::Failed:
      case eng::AnimatedWebpWriter::State::Cancelled:
        phase_ = Phase::Failed;
        shownFor_ = 0.0f;
        error_ = reel_->error();
        if (error_.empty()) error_ = "the reel was cancelled";
        eng::logLine("reel: not saved: {}", error_);
        break;
    }
  } else if (phase_ == Phase::Saved || phase_ == Phase::Failed) {
    // A negative step counts as 0, so the toast's time never runs backwards; at 0.5 s a call it
    // goes on the eighth.
    shownFor_ += std::max(dt, 0.0f);
    if (shownFor_ >= kToastSeconds) phase_ = Phase::Idle;
  }
  show(live);
}

void ReelSaver::show(eng::World&) {
  switch (phase_) {
    case Phase::Idle:
      toast_.clear();
      break;
    case Phase::Drawing:
    case Phase::Encoding:
      toast_ = fmt::format("SAVING REEL {}%", static_cast<int>(std::floor(progress() * 100.0f)));
      break;
    case Phase::Saved: {
      // Only the last folder and the file name are shown: /a/Pictures/x.webp becomes
      // Pictures/x.webp.
      const std::filesystem::path folder = path_.parent_path().filename();
      toast_ = fmt::format("REEL SAVED\n{}", (folder / path_.filename()).string());
      break;
    }
    case Phase::Failed:
      toast_ = fmt::format("REEL NOT SAVED\n{}", error_);
      break;
  }
  // The -1 hides the bar once the reel is neither drawing nor encoding.
  for (ReelToast* panel : {panel_.get(), viewerPanel_.get()})
    if (panel != nullptr) panel->show(toast_, busy() ? progress() : -1.0f);
}

void ReelSaver::setToastPanel(ReelToast* panel) {
  panel_ = panel;
  // A panel that registers in the middle of a reel gets the current text at once, without waiting
  // for the next show().
  if (panel != nullptr) panel->show(toast_, busy() ? progress() : -1.0f);
}

void ReelSaver::showIn(eng::World& live, eng::World& controls) {
  // The old panel is let go first, so a failed load leaves none rather than the one from an
  // earlier viewer.
  viewerPanel_ = {};
  const ContentAccess* access = live.get<ContentAccess>();
  eng::Object* made = access ? access->library().instantiate(kToastPath, controls) : nullptr;
  if (made == nullptr) {
    eng::logWarning("reel: {} did not load; reels are saved without their toast", kToastPath);
    return;
  }
  viewerPanel_ = made->getComponent<ReelToast>();
  show(live);
}

}  // namespace game
