/*
 * Ties a button to the replay viewer and keeps it usable only while the recorder has a fling.
 * awake() adds a listener that calls Replay(), onDestroy() removes it, and refresh() asks the
 * recorder again on each enable and update.
 */
#include "game/replay/ReplayButton.h"

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_viewer.h"

namespace game {

void ReplayButton::awake() {
  auto* button = object().getComponent<eng::Button>();
  if (button == nullptr) {
    eng::logLine("ReplayButton on '{}': no Button on the object", object().path());
    return;
  }
  // The listener holds a Ref instead of a bare this, so it can test that the component still
  // exists.
  eng::Ref<ReplayButton> self(this);
  listener_ = button->onClick.addListener([self] {
    if (self) self->Replay();
  });
  refresh();
}

void ReplayButton::onDestroy() {
  // Still 0 when awake() found no button to listen to.
  if (listener_ == 0) return;
  if (auto* button = object().getComponent<eng::Button>())
    button->onClick.removeListener(listener_);
}

void ReplayButton::Replay() {
  const ReplayRecorder* recorder = ReplayRecorder::of(world());
  if (recorder == nullptr || !recorder->hasFling()) return;
  ReplayViewer::in(world()).open();
}

// No fling yet (the run has only begun, a new level): no button to press.
void ReplayButton::refresh() {
  const ReplayRecorder* recorder = ReplayRecorder::of(world());
  const bool shown = recorder != nullptr && recorder->hasFling();
  // Without a CanvasGroup the button stays in view and only stops responding.
  if (auto* group = object().getComponent<eng::CanvasGroup>()) {
    group->alpha = shown ? 1.0f : 0.0f;
    group->interactable = shown;
    group->blocksRaycasts = shown;
  } else if (auto* button = object().getComponent<eng::Button>()) {
    button->interactable = shown;
  }
}

const eng::MethodTable* ReplayButton::methods() const {
  static const eng::MethodTable table = {ENG_METHOD(ReplayButton, Replay)};
  return &table;
}

}  // namespace game
