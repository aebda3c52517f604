// The instant replay as the player sees it: the level's last fling played again over the
// held live world, with its controls (UI/ReplayPanel): a scrub bar that runs it back and
// forth, play and pause, three speeds (1x, 1/2x, 1/4x), close, and a one-finger orbit of
// the camera (a drag anywhere off the controls).
//
// A service of the live world (ReplayViewer::in). open() builds the ReplayWorld from the
// recorder's last fling and holds the live world (eng::World::hold): from the next frame
// on, world.step() runs the viewer instead, so no clock, timer, coin, tween or ad of the
// live world moves until close(), and the live world then goes on from where it stood.
// The viewer reads the live world's input and draws with its renderer; its controls live
// in a small interface world of their own.
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/replay/replay_world.h"

namespace eng {
class Button;
class Image;
class Slider;
class Text;
class UiSystem;
}  // namespace eng

namespace game {

class ReplayViewer {
 public:
  explicit ReplayViewer(eng::World& live) : live_(live) {}
  ~ReplayViewer();
  ReplayViewer(const ReplayViewer&) = delete;
  ReplayViewer& operator=(const ReplayViewer&) = delete;

  /// The live world's viewer, made on first use.
  static ReplayViewer& in(eng::World& live);
  /// The live world's viewer, or null when none was made yet.
  static ReplayViewer* of(const eng::World& live) { return live.get<ReplayViewer>(); }

  /// Plays the level's last fling again from its release, at the speed last chosen.
  /// False (nothing changes) when there is no fling to replay, a replay is open already
  /// or the replay world could not be built (logged).
  bool open();
  /// Ends the replay at the end of this frame; the live world runs again from the next.
  void close();
  bool isOpen() const { return replay_ != nullptr; }

  /// The open replay, or null.
  ReplayWorld* replay() const { return replay_.get(); }

  /// Real seconds of the fling shown now (0 at the release).
  double position() const { return position_; }
  void seek(double seconds);
  bool playing() const { return playing_; }
  void setPlaying(bool on);
  /// 1, 0.5 or 0.25 (the nearest of them).
  float speed() const { return speed_; }
  void setSpeed(float speed);

  /// The controls' interface world (tests find the buttons there), or null.
  eng::World* controls() const { return controls_.get(); }

 private:
  void frame(float dt);
  void buildControls();
  void refreshControls();
  void teardown();

  eng::World& live_;
  std::unique_ptr<ReplayWorld> replay_;
  std::unique_ptr<eng::World> controls_;
  eng::UiSystem* controlsUi_ = nullptr;
  eng::Ref<eng::Slider> scrub_;
  eng::Ref<eng::Text> timeLabel_;
  eng::Ref<eng::Text> playLabel_;
  eng::Ref<eng::Image> speedImages_[3];
  double position_ = 0.0;
  bool playing_ = true;
  float speed_ = 1.0f;
  bool closing_ = false;
  // The orbit: a drag that began off the controls turns the camera.
  bool orbiting_ = false;
  eng::Vec2 orbitFrom_{0.0f};
  float yaw_ = 0.0f, pitch_ = 0.0f;
};

}  // namespace game
