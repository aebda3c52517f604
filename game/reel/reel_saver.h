// Saving the replay's reel in the player's pictures folder, from the replay's SAVE REEL
// button, with a toast that shows the progress and then names the file.
//
// A world service of the live world. The replay viewer holds the live world while it
// shows, so the saver is driven by the viewer: save() when the button is pressed, then
// frame() once per viewer frame before the viewer draws its own, which draws one frame
// of the reel with a capture (the player sees only the replay) and puts the replay back
// where it was. The writer encodes on its own thread; once every frame is drawn the
// viewer may close and the encoding goes on, the toast following it from lateUpdate.
//
// The file is the pictures folder (XDG_PICTURES_DIR, user-dirs.dirs, else the home
// folder) joined with a name the game makes itself (reelFileStem), never one taken
// from outside; an existing file is never replaced.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/reel/break_reel.h"

namespace game {

class ReplayWorld;
class ReelToast;

class ReelSaver : public eng::System {
 public:
  enum class Phase { Idle, Drawing, Encoding, Saved, Failed };
  /// Seconds a finished toast stays up.
  static constexpr float kToastSeconds = 4.0f;

  static ReelSaver* of(const eng::World& world) { return world.get<ReelSaver>(); }

  /// The folder reels go to; picturesDirectory() when none is set (tests set one).
  void setFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

  /// Starts a reel of `replay` for a screen of `screen` pixels: picks the file, starts
  /// the writer, shows the toast. False when a reel is still being made (the press is
  /// ignored) or it cannot start (the toast says why).
  bool save(eng::World& live, ReplayWorld& replay, eng::Vec2 screen);
  /// One viewer frame: draws the next reel frame of `replay` with `renderer` (seeking
  /// the replay back afterwards) and updates the toast; `dt` real seconds since the last.
  void frame(eng::World& live, ReplayWorld& replay, eng::Renderer& renderer, float dt);
  /// The viewer is closing: a reel not yet drawn whole is cancelled (no file is left).
  void replayClosing(eng::World& live);

  /// The toast's time and the encoding's progress outside the viewer.
  void lateUpdate(eng::World& world) override;

  Phase phase() const { return phase_; }
  bool busy() const { return phase_ == Phase::Drawing || phase_ == Phase::Encoding; }
  /// 0..1 of the whole reel (drawing and encoding).
  float progress() const;
  /// What the toast says now ("" when it is hidden).
  const std::string& toastText() const { return toast_; }
  /// The file of the last reel started (whole only once phase() is Saved).
  const std::filesystem::path& path() const { return path_; }
  /// Why the last reel failed.
  const std::string& error() const { return error_; }

  /// The toast panel of the scene registers itself here when it wakes.
  void setToastPanel(ReelToast* panel);
  /// Puts a toast (kToastPath) into the viewer's interface world `controls` too: the live
  /// world's interface is not drawn while the viewer shows.
  void showIn(eng::World& live, eng::World& controls);
  static constexpr const char* kToastPath = "UI/ReelToast";

 private:
  void follow(eng::World& live, float dt);
  void show(eng::World& live);

  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::unique_ptr<BreakReel> reel_;
  Phase phase_ = Phase::Idle;
  std::string toast_;
  std::string error_;
  float shownFor_ = 0.0f;
  eng::Ref<ReelToast> panel_;
  eng::Ref<ReelToast> viewerPanel_;
  ReplayWorld* drawing_ = nullptr;  // set only inside frame()
};

}  // namespace game
