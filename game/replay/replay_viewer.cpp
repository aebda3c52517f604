/*
 * Runs the replay screen in place of the held live world. open() builds the replay and its
 * controls and gives frame() to the live world's hold; each frame() then reads the live input,
 * passes it to the controls or the orbit, moves position_ on, seeks the replay there and draws it
 * with the live renderer. The play, speed, scrub and close controls only set fields that frame()
 * reads further on. teardown() is called from frame() alone, after the input is handled, so the
 * controls are not destroyed from within their own callbacks.
 */
#include "game/replay/replay_viewer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/reel/reel_saver.h"
#include "game/replay/replay_recorder.h"
#include "game/services/content_access.h"

namespace game {

namespace {

constexpr const char* kPanelPath = "UI/ReplayPanel";
// Matched by index with kSpeedButtons. speed_ holds one of these exact values, which is why
// refreshControls can compare with ==.
constexpr float kSpeeds[3] = {1.0f, 0.5f, 0.25f};
const char* const kSpeedButtons[3] = {"Bar/Speed-1", "Bar/Speed-2", "Bar/Speed-4"};
constexpr eng::Color kChosen{0.235f, 0.796f, 0.416f, 1.0f};
constexpr eng::Color kOther{0.725f, 0.698f, 0.784f, 1.0f};
// Degrees the camera turns for a drag across the whole screen.
constexpr float kYawPerScreen = 160.0f;
constexpr float kPitchPerScreen = 90.0f;

eng::Button* buttonAt(eng::Object* root, const char* path) {
  eng::Object* o = root ? root->find(path) : nullptr;
  return o ? o->getComponent<eng::Button>() : nullptr;
}

}  // namespace

ReplayViewer::~ReplayViewer() {
  // The hold's callback captures this viewer, so it must not outlive it. A hold without an open
  // replay belongs to someone else and is left alone.
  if (live_.held() && replay_) live_.release();
}

ReplayViewer& ReplayViewer::in(eng::World& live) {
  if (ReplayViewer* v = live.get<ReplayViewer>()) return *v;
  return *live.emplace<ReplayViewer>(live);
}

bool ReplayViewer::open() {
  // A world that something else holds is refused too, since the hold is what drives frame().
  if (isOpen() || live_.held()) return false;
  const ReplayRecorder* recorder = ReplayRecorder::of(live_);
  std::shared_ptr<const FlingRecording> rec = recorder ? recorder->lastFling() : nullptr;
  if (!rec) return false;
  const ContentAccess* access = live_.get<ContentAccess>();
  if (access == nullptr) return false;
  const auto began = std::chrono::steady_clock::now();
  std::string why;
  replay_ = ReplayWorld::build(*rec, access->library().root(), &why);
  if (!replay_) {
    eng::logWarning("replay: the last fling cannot be played again: {}", why);
    return false;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  eng::logLine(
      "replay: the last fling ({} frames, {} steps) ran again from the level's start "
      "({} frames) in {} ms",
      replay_->frameCount(), replay_->stepCount(), rec->endFrame, took.count());
  buildControls();
  position_ = 0.0;
  playing_ = true;
  closing_ = false;
  orbiting_ = false;
  yaw_ = pitch_ = 0.0f;
  replay_->setOrbit(0.0f, 0.0f);
  replay_->seekTime(0.0);
  // The hold comes after every step that can fail, so an open() that returns false leaves the live
  // world running.
  live_.hold([this](float dt) { frame(dt); });
  return true;
}

void ReplayViewer::close() {
  if (isOpen()) closing_ = true;
}

void ReplayViewer::seek(double seconds) {
  if (!replay_) return;
  // Only position_ moves here; the picture follows when frame() next seeks the replay.
  position_ = std::clamp(seconds, 0.0, replay_->duration());
}

void ReplayViewer::setPlaying(bool on) {
  if (!replay_) return;
  // Play at the end starts again from the release.
  if (on && position_ >= replay_->duration()) position_ = 0.0;
  playing_ = on;
}

void ReplayViewer::setSpeed(float speed) {
  // A tie goes to the faster speed, since a later one has to be strictly nearer: 0.75 is as far
  // from 1 as from 0.5 and gives 1.
  float best = kSpeeds[0];
  for (float s : kSpeeds)
    if (std::abs(s - speed) < std::abs(best - speed)) best = s;
  speed_ = best;
}

void ReplayViewer::buildControls() {
  controls_ = std::make_unique<eng::World>();
  controlsUi_ = controls_->emplace<eng::UiSystem>();
  eng::Object* panel = nullptr;
  if (const ContentAccess* access = live_.get<ContentAccess>())
    panel = access->library().instantiate(kPanelPath, *controls_);
  // The controls' world stays even without its panel. The refs remain unset and are checked
  // wherever they are used, and Escape still closes the replay.
  if (panel == nullptr) {
    eng::logWarning("replay: {} did not load; the replay shows without its controls", kPanelPath);
    return;
  }
  if (eng::Object* o = panel->find("Bar/Scrub"))
    scrub_ = eng::Ref<eng::Slider>(o->getComponent<eng::Slider>());
  if (eng::Object* o = panel->find("Bar/Time"))
    timeLabel_ = eng::Ref<eng::Text>(o->getComponent<eng::Text>());
  if (eng::Object* o = panel->find("Bar/Play/Label"))
    playLabel_ = eng::Ref<eng::Text>(o->getComponent<eng::Text>());
  if (eng::Button* b = buttonAt(panel, "Close")) b->onClick.addListener([this] { close(); });
  if (eng::Button* b = buttonAt(panel, "Bar/Play"))
    b->onClick.addListener([this] { setPlaying(!playing_); });
  for (int i = 0; i < 3; ++i) {
    eng::Button* b = buttonAt(panel, kSpeedButtons[i]);
    if (b == nullptr) continue;
    const float s = kSpeeds[i];
    b->onClick.addListener([this, s] { setSpeed(s); });
    if (eng::Object* o = panel->find(kSpeedButtons[i]))
      speedImages_[i] = eng::Ref<eng::Image>(o->getComponent<eng::Image>());
  }
  if (scrub_)
    scrub_->onValueChanged.addListener([this](float v) {
      // The slider's value is a fraction of the whole length: 0.25 of a 6 s replay shows 1.5 s.
      if (replay_) position_ = v * replay_->duration();
    });
  // SAVE REEL: the reel saver draws the clip between the viewer's own frames.
  if (ReelSaver* saver = ReelSaver::of(live_)) {
    if (eng::Button* b = buttonAt(panel, "SaveReel"))
      b->onClick.addListener([this, saver] {
        if (replay_) saver->save(live_, *replay_, eng::screenSize(live_));
      });
    saver->showIn(live_, *controls_);
  }
}

void ReplayViewer::refreshControls() {
  if (!replay_) return;
  const double length = replay_->duration();
  // A slider under the finger is left alone. Otherwise it is set without notifying, because its
  // listener would write the value, rounded to a float, back into position_.
  if (scrub_ && !scrub_->isPressed())
    scrub_->setValueWithoutNotify(length > 0.0 ? static_cast<float>(position_ / length) : 0.0f);
  if (timeLabel_) timeLabel_->text = fmt::format("{:.1f} / {:.1f} s", position_, length);
  if (playLabel_) playLabel_->text = playing_ ? "PAUSE" : "PLAY";
  for (int i = 0; i < 3; ++i)
    if (speedImages_[i]) speedImages_[i]->color = kSpeeds[i] == speed_ ? kChosen : kOther;
}

void ReplayViewer::frame(float dt) {
  eng::Renderer* renderer = live_.get<eng::Renderer>();
  eng::Input* input = live_.get<eng::Input>();
  const eng::Vec2 screen = renderer ? eng::Vec2(static_cast<float>(renderer->width()),
                                                static_cast<float>(renderer->height()))
                                    : eng::Vec2(1080.0f, 1920.0f);
  if (input) {
    // The held live world does not step its own systems, so its input has to be brought up to this
    // frame here, before the pointer is read.
    input->beginFrame(live_);
    eng::PointerState p{input->pointerPosition(), input->pointerPressed(), input->pointerHeld(),
                        input->pointerReleased()};
    if (controls_) {
      controlsUi_->setScreenSize(screen);
      // Asked before processPointer, whose callbacks may change the interface. The answer holds
      // for the whole drag, so one begun on the scrub bar does not turn the camera when it slides
      // off the bar.
      if (p.pressed) orbiting_ = controlsUi_->handlerObjectAt(*controls_, p.position) == nullptr;
      controlsUi_->processPointer(*controls_, p);
    } else if (p.pressed) {
      orbiting_ = true;
    }
    if (p.pressed) orbitFrom_ = p.position;
    if (orbiting_ && (p.held || p.released)) {
      // Adds only the movement since the last frame: 270 pixels on a screen 1080 wide turn the
      // camera 270 / 1080 * 160 = 40 degrees. The sum itself is clamped, so dragging back from a
      // limit turns the camera at once. The frame of the release counts too, or its last movement
      // would be lost.
      const eng::Vec2 d = p.position - orbitFrom_;
      orbitFrom_ = p.position;
      yaw_ = std::clamp(yaw_ + d.x / screen.x * kYawPerScreen, -ReplayWorld::kMaxYaw,
                        ReplayWorld::kMaxYaw);
      pitch_ = std::clamp(pitch_ + d.y / screen.y * kPitchPerScreen, -ReplayWorld::kMaxPitch,
                          ReplayWorld::kMaxPitch);
    }
    if (!p.held) orbiting_ = false;
    if (input->keyPressed(eng::Key::Escape)) close();
  }
  // Returns at once after the teardown, which clears replay_, as the lines below use it unchecked.
  if (closing_) {
    teardown();
    return;
  }
  const bool scrubbing = scrub_ && scrub_->isPressed();
  if (playing_ && !scrubbing) {
    // At a speed of 0.25 a frame of 1/60 s moves the replay on by 1/240 s. Reaching the end stops
    // exactly on the duration, which setPlaying recognises to start again from the release.
    position_ += static_cast<double>(dt) * speed_;
    if (position_ >= replay_->duration()) {
      position_ = replay_->duration();
      playing_ = false;
    }
  }
  // A reel being saved draws its next frame first; the viewer's own seek comes after.
  if (ReelSaver* saver = ReelSaver::of(live_); saver && renderer)
    saver->frame(live_, *replay_, *renderer, dt);
  // The orbit has to be set before the seek, which writes the recorded camera pose and then turns
  // it by the orbit.
  replay_->setOrbit(yaw_, pitch_);
  replay_->seekTime(position_);
  refreshControls();
  if (renderer) {
    renderer->submitOverlay(controls_ ? controlsUi_->build(*controls_) : eng::DrawList2D{});
    replay_->draw(*renderer);
  }
}

void ReplayViewer::teardown() {
  // The saver is told while the replay and the controls' world still exist, as it was given both.
  if (ReelSaver* saver = ReelSaver::of(live_)) saver->replayClosing(live_);
  live_.release();
  replay_.reset();
  // These refs and controlsUi_ point into controls_, so they are cleared before that world is
  // destroyed.
  scrub_ = {};
  timeLabel_ = {};
  playLabel_ = {};
  for (auto& i : speedImages_) i = {};
  controlsUi_ = nullptr;
  controls_.reset();
  closing_ = false;
  orbiting_ = false;
  // The finger moved over the replay: the live world's next frame says where it is now,
  // so what it records of its input tells the whole story.
  if (eng::Input* input = live_.get<eng::Input>())
    input->push({eng::InputEvent::Type::PointerMove, input->pointerPosition(), eng::Key::Unknown});
}

}  // namespace game
