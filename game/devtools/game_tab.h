// The "Game" tab of the developer overlay: the footage and testing switches.
#pragma once

#include "game/flow/dev_panel.h"

namespace eng {
class DevOverlay;
}

namespace game {

class GameTab : public DevPanel {
 public:
  /// `overlay` must outlive the tab (both are services of one world).
  explicit GameTab(eng::DevOverlay& overlay);
  void sync(gameManager& gm) override;
  bool isOpen() const override;

 private:
  eng::DevOverlay& overlay_;
};

}  // namespace game
