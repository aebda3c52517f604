// The REPLAY button of a panel (level complete, game over, pause): shown while the level
// has a fling to play again, it opens the replay viewer over the held world. Sits on the
// button's object with its Button and a CanvasGroup (which hides it):
//   {"type": "ReplayButton", "fields": {}}
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

class ReplayButton : public eng::Component {
  ENG_COMPONENT(ReplayButton)
 public:
  /// Opens the replay of the level's last fling (nothing when there is none).
  void Replay();

  void awake() override;
  void onEnable() override { refresh(); }
  void update() override { refresh(); }
  void onDestroy() override;
  const eng::MethodTable* methods() const override;
  void reflect(eng::FieldVisitor&) override {}

 private:
  void refresh();
  int listener_ = 0;
};

}  // namespace game
