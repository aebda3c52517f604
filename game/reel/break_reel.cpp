#include "game/reel/break_reel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace game {

BreakReel::BreakReel(std::filesystem::path path, double durationSeconds, eng::Vec2 screen,
                     DrawAt drawAt)
    : drawAt_(std::move(drawAt)), size_(pictureSize(screen)), frames_(frameCount(durationSeconds)) {
  eng::AnimatedWebpOptions options;
  options.width = size_.x;
  options.height = size_.y;
  options.expectedFrames = frames_;
  options.quality = 75.0f;
  writer_ = std::make_unique<eng::AnimatedWebpWriter>(std::move(path), options);
}

int BreakReel::frameCount(double durationSeconds) {
  const double seconds =
      std::clamp(std::isfinite(durationSeconds) ? durationSeconds : 0.0, 0.0, kMaxSeconds);
  // A frame at 0 and one every kFrameMs up to the end; the small slack keeps a length
  // of whole frames (0.04 * 3 is 0.12000000000000001) from losing its last one.
  return static_cast<int>(std::floor(seconds * 1000.0 / kFrameMs + 1e-6)) + 1;
}

glm::ivec2 BreakReel::pictureSize(eng::Vec2 screen) {
  const float w = screen.x > 0.0f ? screen.x : 9.0f;
  const float h = screen.y > 0.0f ? screen.y : 16.0f;
  const float scale = static_cast<float>(kLongSide) / std::max(w, h);
  auto even = [](float v) { return std::max(2, 2 * static_cast<int>(std::lround(v / 2.0f))); };
  return {even(w * scale), even(h * scale)};
}

bool BreakReel::drawNext(eng::Renderer& renderer) {
  if (drawn_ >= frames_ || state() != eng::AnimatedWebpWriter::State::Encoding) return false;
  if (writer_->queued() >= kMaxQueued) return true;
  const int before = copies_;
  renderer.captureNextFrame({size_.x, size_.y, [this](std::vector<uint8_t>&& rgba) {
                               if (writer_->addFrame(std::move(rgba), kFrameMs)) ++copies_;
                             }});
  drawAt_(drawn_ * static_cast<double>(kFrameMs) / 1000.0, renderer);
  if (copies_ == before) {
    // Nothing drew the frame (or the writer would not take it): a reel with a frame
    // missing is not the fling, so it stops here rather than going on short.
    renderer.cancelCapture();
    if (writer_->state() == eng::AnimatedWebpWriter::State::Encoding) {
      error_ = fmt::format("cannot write '{}': frame {} of the reel was not drawn",
                           writer_->path().string(), drawn_ + 1);
      writer_->cancel();
    }
    return false;
  }
  if (++drawn_ == frames_) writer_->finish();
  return drawn_ < frames_;
}

eng::AnimatedWebpWriter::State BreakReel::state() const {
  return error_.empty() ? writer_->state() : eng::AnimatedWebpWriter::State::Failed;
}

std::string BreakReel::error() const {
  return error_.empty() ? writer_->error() : error_;
}

void BreakReel::cancel() {
  drawn_ = frames_;
  writer_->cancel();
}

std::string reelFileStem(int level, int year, int month, int day, int hour, int minute,
                         int second) {
  return fmt::format("bonecrux-reel-level-{}-{:04}{:02}{:02}-{:02}{:02}{:02}", level, year, month,
                     day, hour, minute, second);
}

}  // namespace game
