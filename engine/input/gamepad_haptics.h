// Haptic pulses as a game controller's rumble: the desktop's motor, when there is one.
#pragma once

#include <vector>

#include "engine/platform/haptics.h"

struct _SDL_GameController;

namespace eng {

/// Every attached game controller that can rumble plays each pulse; with none attached
/// a pulse does nothing. Controllers plugged in or pulled out are seen at the next
/// pulse (SDL learns of them as the window's event pump runs). Owns SDL's game
/// controller subsystem while it lives; when it cannot start, pulses do nothing.
class GamepadHaptics : public Haptics {
 public:
  GamepadHaptics();
  ~GamepadHaptics() override;
  GamepadHaptics(const GamepadHaptics&) = delete;
  GamepadHaptics& operator=(const GamepadHaptics&) = delete;

  /// Attached controllers that can rumble, as of now.
  int rumblingControllers();

 protected:
  void playLightImpact() override;

 private:
  void refresh();

  bool started_ = false;
  std::vector<_SDL_GameController*> controllers_;
};

}  // namespace eng
