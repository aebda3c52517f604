/*
 * Translates between keys and their names, and turns a stream of input events into per-frame
 * state. Input::beginFrame gathers the queued and polled events, applies them in order to the held
 * flags and the pointer, and derives the pressed and released edges from the changes. It then
 * condenses the pointer into at most one touch. Held state carries over between frames while edges
 * last for one, so it should run once per frame, before the state is read.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace eng {

namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);

// Indexed by Key; the letter and digit runs are contiguous in the enum.
const std::array<std::string_view, kKeyCount>& keyNames() {
  // Built on first use and shared afterwards. A key with no entry here keeps an empty name.
  static const std::array<std::string_view, kKeyCount> names = [] {
    std::array<std::string_view, kKeyCount> n{};
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                           "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                           "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 26; ++i) n[static_cast<int>(Key::A) + i] = kLetters[i];
    for (int i = 0; i < 10; ++i) n[static_cast<int>(Key::Num0) + i] = kDigits[i];
    n[static_cast<int>(Key::Space)] = "Space";
    n[static_cast<int>(Key::Escape)] = "Escape";
    n[static_cast<int>(Key::Enter)] = "Enter";
    n[static_cast<int>(Key::Tab)] = "Tab";
    n[static_cast<int>(Key::Backspace)] = "Backspace";
    n[static_cast<int>(Key::Left)] = "Left";
    n[static_cast<int>(Key::Right)] = "Right";
    n[static_cast<int>(Key::Up)] = "Up";
    n[static_cast<int>(Key::Down)] = "Down";
    n[static_cast<int>(Key::F1)] = "F1";
    n[static_cast<int>(Key::F2)] = "F2";
    n[static_cast<int>(Key::F3)] = "F3";
    n[static_cast<int>(Key::F12)] = "F12";
    return n;
  }();
  return names;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the casts.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string_view keyName(Key k) {
  int i = static_cast<int>(k);
  if (i <= 0 || i >= kKeyCount) return "";
  return keyNames()[i];
}

Key keyFromName(std::string_view name) {
  // Keys without a name are stored as empty strings, so an empty search would match the first of
  // them.
  if (name.empty()) return Key::Unknown;
  const auto& names = keyNames();
  for (int i = 1; i < kKeyCount; ++i)
    if (equalsIgnoreCase(names[i], name)) return static_cast<Key>(i);
  if (equalsIgnoreCase(name, "Esc")) return Key::Escape;
  if (equalsIgnoreCase(name, "Return")) return Key::Enter;
  // Accepts "Num7" as well as "7": the last character gives '7' - '0' = 7, added to Num0. This
  // needs the digit keys to be contiguous.
  if (name.size() == 4 && equalsIgnoreCase(name.substr(0, 3), "Num") && name[3] >= '0' &&
      name[3] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Num0) + (name[3] - '0'));
  return Key::Unknown;
}

Input::Input() = default;
Input::~Input() = default;

void Input::setSource(std::unique_ptr<InputSource> source) {
  source_ = std::move(source);
}

void Input::beginFrame(World& world) {
  // Pushed events first: they were queued during the previous frame, so they are older
  // than anything the source reports now.
  frameEvents_.clear();
  // Leaves queued_ empty for the coming frame and hands its events over without copying.
  frameEvents_.swap(queued_);
  if (source_) source_->poll(world.time().frameCount, frameEvents_);

  pressed_ = false;
  released_ = false;
  std::fill(std::begin(keyPressed_), std::end(keyPressed_), false);
  std::fill(std::begin(keyReleased_), std::end(keyReleased_), false);
  const Vec2 before = pointer_;
  bool moved = false;

  for (const InputEvent& e : frameEvents_) {
    const int k = static_cast<int>(e.key);
    // Guards the key arrays against an index outside them; such key events are ignored.
    const bool validKey = k > 0 && k < kKeyCount;
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        // A second press while held moves the pointer but gives no new edge. Likewise, a release
        // without a press gives none.
        if (!held_) {
          held_ = true;
          pressed_ = true;
        }
        pointer_ = e.position;
        break;
      case InputEvent::Type::PointerUp:
        if (held_) {
          held_ = false;
          released_ = true;
        }
        pointer_ = e.position;
        break;
      case InputEvent::Type::PointerMove:
        // Catches a drag that returns to its start within the frame: 10 to 20 to 10 ends where it
        // began, yet still counts as moved.
        if (held_ && e.position != pointer_) moved = true;
        pointer_ = e.position;
        break;
      case InputEvent::Type::KeyDown:
        // Repeated key-downs of a held key give no further edge. A down and up in one frame set
        // both edges and leave the key not held.
        if (validKey && !keyHeld_[k]) {
          keyHeld_[k] = true;
          keyPressed_[k] = true;
        }
        break;
      case InputEvent::Type::KeyUp:
        if (validKey && keyHeld_[k]) {
          keyHeld_[k] = false;
          keyReleased_[k] = true;
        }
        break;
      case InputEvent::Type::Quit:
        // Not reset at the start of a frame, so a quit request stays set.
        quit_ = true;
        break;
    }
  }

  touches_.clear();
  // The touch lives one frame past the hold, to report Ended. Release is tested first, so a tap
  // that starts and finishes within one frame appears as a single Ended touch.
  if (held_ || released_) {
    Touch t;
    t.fingerId = 0;
    t.position = pointer_;
    if (released_)
      t.phase = Touch::Phase::Ended;
    else if (pressed_)
      t.phase = Touch::Phase::Began;
    else if (moved || pointer_ != before)
      t.phase = Touch::Phase::Moved;
    else
      t.phase = Touch::Phase::Stationary;
    touches_.push_back(t);
  }
}

}  // namespace eng
