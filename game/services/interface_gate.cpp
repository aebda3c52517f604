#include "game/services/interface_gate.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/sdk/sdk.h"

namespace game {

InterfaceGate* InterfaceGate::of(const eng::World& world) {
  return world.get<InterfaceGate>();
}

void InterfaceGate::watch(eng::Object* panel) {
  if (panel == nullptr) return;
  std::erase_if(watched_, [](const eng::Ref<eng::Object>& o) { return !o; });
  for (const auto& o : watched_)
    if (o.get() == panel) return;
  watched_.emplace_back(panel);
}

void InterfaceGate::hold(std::string_view reason, bool on) {
  const auto it = std::find(holds_.begin(), holds_.end(), reason);
  if (on && it == holds_.end()) holds_.emplace_back(reason);
  if (!on && it != holds_.end()) holds_.erase(it);
}

bool InterfaceGate::holding(std::string_view reason) const {
  return std::find(holds_.begin(), holds_.end(), reason) != holds_.end();
}

bool InterfaceGate::panelOpen() const {
  return !holds_.empty() || panelShowing();
}

bool InterfaceGate::panelShowing() const {
  if (cardUp_) return true;
  return std::any_of(watched_.begin(), watched_.end(),
                     [](const eng::Ref<eng::Object>& o) { return o && o->activeInHierarchy(); });
}

bool InterfaceGate::take(Taker taker) {
  if (!playTouch() || !pressFrame_) return false;
  if (taker_ == Taker::None) taker_ = taker;
  return taker_ == taker;
}

bool InterfaceGate::cardUp(const eng::World& world) const {
  eng::Sdks* sdks = eng::Sdks::of(world);
  return sdks != nullptr && sdks->ads().fullScreenShowing();
}

void InterfaceGate::beginFrame(eng::World& world) {
  cardUp_ = cardUp(world);
  const eng::Input* input = world.get<eng::Input>();
  if (input == nullptr) return;
  pressFrame_ = input->pointerPressed();
  if (pressFrame_) {
    // A new touch: whatever the last one was, this one is decided afresh.
    interfaceTouch_ = input->pointerOverUi || overElement_;
    taker_ = Taker::None;
  }
  touchOn_ = input->pointerPressed() || input->pointerHeld() || input->pointerReleased();
  if (!touchOn_) {
    interfaceTouch_ = false;
    taker_ = Taker::None;
    return;
  }
  // Over a widget only counts at the press (a fling may pass over a button); a panel or a
  // card takes the touch whenever it shows, and keeps it.
  if (panelOpen()) interfaceTouch_ = true;
}

void InterfaceGate::sceneUnloading(eng::World&) {
  watched_.clear();
  holds_.clear();
  overElement_ = false;
}

}  // namespace game
