// The one answer to "does this touch belong to the interface or to play?".
//
// A world service (installServices), stepped after the input, the interface and the ad
// network have read the frame's finger. A touch is the span from a press to its release
// (the release frame included). It belongs to the interface when, at its press, the
// finger is over an interactive widget (the engine's pointer-over-interface flag, or an
// element that reports the pointer's enter and exit), or when at any moment while it
// lasts a panel is open or a full-screen ad card is up; once the interface's it stays
// so until it is released. Every other touch is play's.
//
// A panel is open while an object the gate watches is active in the hierarchy (the
// panels register themselves, so whichever path hides a panel gives play back), or
// while a named hold is set (code that opens something that is not one object).
//
// Play's touch has one taker: the first of the held weapons, the bone dragger or the
// fling to take its press keeps it to its release. The fling takes no press: a release
// flings only when nothing else took the touch.
//
// Consumers ask through InterfaceGate::of(world); a world without the service (a bare
// test room) has no interface, and every touch is play's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace eng {
class Object;
}

namespace game {

class InterfaceGate : public eng::System {
 public:
  /// What took play's touch.
  enum class Taker { None, Weapon, Drag };

  /// The world's gate, or null when it has none.
  static InterfaceGate* of(const eng::World& world);

  // ---- Panels -----------------------------------------------------------------------------
  /// Blocks play while `panel` is active in the hierarchy; a panel already watched is not
  /// added twice. Watches end with the scene.
  void watch(eng::Object* panel);
  /// Sets or clears the named hold. Holds end with the scene.
  void hold(std::string_view reason, bool on);
  bool holding(std::string_view reason) const;
  /// The finger is over an element that reports its enter and exit (counted at a press,
  /// like the engine's flag). Cleared with the scene.
  void setPointerOverElement(bool over) { overElement_ = over; }
  /// A watched panel is active, a hold is set or an ad card is up.
  bool panelOpen() const;
  /// A watched panel is active or an ad card is up: something the player sees (a hold
  /// alone shows nothing).
  bool panelShowing() const;
  /// The named holds set, in the order they were set.
  const std::vector<std::string>& heldReasons() const { return holds_; }
  /// Clears every named hold (one nothing shows for is stale).
  void releaseHolds() { holds_.clear(); }
  /// The finger was last reported over an element that reports its enter and exit.
  bool pointerOverElement() const { return overElement_; }

  // ---- The touch ----------------------------------------------------------------------------
  /// A touch is on (pressed, held, or released this frame) and it is play's.
  bool playTouch() const { return touchOn_ && !interfaceTouch_; }
  /// A touch is on and it is the interface's.
  bool interfaceTouch() const { return touchOn_ && interfaceTouch_; }
  /// Takes play's touch for `taker` on its press frame: true when the touch is play's and
  /// nothing has taken it yet (or `taker` already holds it).
  bool take(Taker taker);
  /// What holds the current touch (None without one).
  Taker taker() const { return touchOn_ ? taker_ : Taker::None; }

  void beginFrame(eng::World& world) override;
  void sceneUnloading(eng::World& world) override;

 private:
  bool cardUp(const eng::World& world) const;

  std::vector<eng::Ref<eng::Object>> watched_;
  std::vector<std::string> holds_;
  bool overElement_ = false;
  bool cardUp_ = false;
  bool touchOn_ = false;
  bool interfaceTouch_ = false;
  bool pressFrame_ = false;
  Taker taker_ = Taker::None;
};

}  // namespace game
