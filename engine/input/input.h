// Pointer, touches and keys, as the game reads them each frame.
//
// An InputSource (SDL events, or a script) feeds raw events; the Input system turns
// them into per-frame state at World step 2 (System::beginFrame), so every hook of
// one frame sees the same state. Positions are window pixels, origin top-left, y down.
//
// Per frame, events are applied in arrival order (pushed events first, then the
// source's). A press and a release in the same frame are both seen: pressed and
// released are true and held is false (held is the state at the end of the frame).
// A second down while held, or an up while not held, is ignored; so are key repeats.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

/// Keys the game and the developer tools use; anything else is ignored.
// clang-format off
enum class Key {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Escape, Enter, Tab, Backspace, Left, Right, Up, Down, F1, F2, F3, F12,
  Count
};
// clang-format on

/// The name scripts and logs use for a key: "A".."Z", "0".."9", "Space", "Escape",
/// "Enter", "Tab", "Backspace", "Left", "Right", "Up", "Down", "F1", "F2", "F3",
/// "F12"; "" for Unknown and Count.
std::string_view keyName(Key k);
/// The key with that name, case-insensitive ("n", "space", "ESC" and "Return" are
/// accepted too). Key::Unknown when the name is no key.
Key keyFromName(std::string_view name);

/// One raw event, as a source produces it.
struct InputEvent {
  enum class Type { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Quit };
  Type type = Type::PointerMove;
  Vec2 position{0.0f};  // pointer events
  Key key = Key::Unknown;
};

/// Produces the raw events of one frame.
class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Appends this frame's events. `frame` is World::time().frameCount.
  virtual void poll(int64_t frame, std::vector<InputEvent>& out) = 0;
};

struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended };
  int fingerId = 0;
  Vec2 position{0.0f};
  Phase phase = Phase::Began;
};

class Input : public System {
 public:
  Input();
  ~Input() override;

  void setSource(std::unique_ptr<InputSource> source);
  InputSource* source() const { return source_.get(); }
  /// Queues an event for the next frame (tests, bots, the window pump).
  void push(const InputEvent& e) { queued_.push_back(e); }

  void beginFrame(World& world) override;

  // Pointer (mouse button 0 or the first finger).
  Vec2 pointerPosition() const { return pointer_; }
  /// Went down this frame / is held / went up this frame.
  bool pointerPressed() const { return pressed_; }
  bool pointerHeld() const { return held_; }
  bool pointerReleased() const { return released_; }
  /// The pointer as a touch list: one entry (finger 0) while the pointer is held or on
  /// the frame it went up, otherwise empty. Phase: Began on the press frame, Ended on
  /// the release frame (also for a press and release in one frame), Moved when the
  /// position changed this frame, else Stationary.
  const std::vector<Touch>& touches() const { return touches_; }
  /// The raw events applied this frame, in order (valid until the next beginFrame).
  const std::vector<InputEvent>& frameEvents() const { return frameEvents_; }

  bool keyPressed(Key k) const { return keyPressed_[static_cast<int>(k)]; }
  bool keyHeld(Key k) const { return keyHeld_[static_cast<int>(k)]; }
  bool keyReleased(Key k) const { return keyReleased_[static_cast<int>(k)]; }

  /// A Quit event arrived (window closed, script ended with quit). Stays true.
  bool quitRequested() const { return quit_; }

  /// Set by the interface when the pointer is over an interactive widget this frame,
  /// so input aimed at the scene can ignore it.
  bool pointerOverUi = false;

 private:
  std::unique_ptr<InputSource> source_;
  std::vector<InputEvent> queued_;
  std::vector<InputEvent> frameEvents_;
  Vec2 pointer_{0.0f};
  bool pressed_ = false, held_ = false, released_ = false, quit_ = false;
  std::vector<Touch> touches_;
  bool keyPressed_[static_cast<int>(Key::Count)] = {};
  bool keyHeld_[static_cast<int>(Key::Count)] = {};
  bool keyReleased_[static_cast<int>(Key::Count)] = {};
};

}  // namespace eng
