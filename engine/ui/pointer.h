// Pointer events on interface objects, and the listener lists widgets expose.
//
// Each frame the UiSystem finds the topmost raycast-target graphic under the pointer
// and walks up from its object to the first object with an enabled PointerHandler
// component: that object is the pointer's target and every enabled PointerHandler on
// it gets down, drag, up and click. Up goes to the object that got the down; click
// follows only when the release is over that same object. Enter and exit go along the
// hierarchy: every object from the hit one up counts as under the pointer, so a parent
// sees one enter while the pointer moves among its children, and exits when it leaves
// them all (or something not below it covers them). Order within one frame: exits
// (deepest first), enters (deepest first), down, drag, up, click.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

struct PointerEventData {
  /// Window pixels, y down.
  Vec2 position{0.0f};
  /// Where the current press began.
  Vec2 pressPosition{0.0f};
  /// Movement since the previous frame, pixels.
  Vec2 delta{0.0f};
};

/// Implemented by components that react to the pointer. Defaults do nothing. Calls
/// run inside UiSystem::beginFrame; they may change anything, destroy objects
/// (deferred) and start tweens or routines.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerEnter(const PointerEventData&) {}
  virtual void onPointerExit(const PointerEventData&) {}
  virtual void onPointerDown(const PointerEventData&) {}
  virtual void onPointerUp(const PointerEventData&) {}
  virtual void onPointerClick(const PointerEventData&) {}
  /// Every frame the pointer moves while held, on the object that got the down.
  virtual void onPointerDrag(const PointerEventData&) {}
  /// True for handlers that use a drag themselves (sliders, scroll views): a press on
  /// them is never handed to a scroll view above.
  virtual bool takesDrag() const { return false; }
};

/// A list of listeners. Ids start at 1 and are never reused by one event. A listener
/// removed during invoke is not called afterwards; one added during invoke waits for
/// the next.
template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  int addListener(Fn fn) {
    auto e = std::make_shared<Entry>();
    e->id = nextId_++;
    e->fn = std::move(fn);
    entries_.push_back(e);
    return e->id;
  }
  /// False when no listener has that id.
  bool removeListener(int id) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]->id == id) {
        entries_[i]->removed = true;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    return false;
  }
  void removeAllListeners() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }
  size_t listenerCount() const { return entries_.size(); }
  void invoke(Args... args) const {
    auto snapshot = entries_;
    for (auto& e : snapshot)
      if (!e->removed && e->fn) e->fn(args...);
  }

  // Copying a widget copies no listeners (they capture the original's world).
  Event() = default;
  Event(const Event&) {}
  Event& operator=(const Event&) { return *this; }

 private:
  struct Entry {
    int id = 0;
    Fn fn;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  int nextId_ = 1;
};

/// Forwards pointer events to listener lists (wire game methods to an object's
/// pointer enter/exit without writing a component).
class EventTrigger : public Component, public PointerHandler {
  ENG_COMPONENT(EventTrigger)

 public:
  Event<> onEnter, onExit, onDown, onUp, onClick;

  void onPointerEnter(const PointerEventData&) override { onEnter.invoke(); }
  void onPointerExit(const PointerEventData&) override { onExit.invoke(); }
  void onPointerDown(const PointerEventData&) override { onDown.invoke(); }
  void onPointerUp(const PointerEventData&) override { onUp.invoke(); }
  void onPointerClick(const PointerEventData&) override { onClick.invoke(); }
};

}  // namespace eng
