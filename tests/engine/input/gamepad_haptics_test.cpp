// Haptic pulses on a game controller, with SDL's virtual joystick standing in for one:
// no controller, a controller that rumbles, the player's switch off, one that cannot
// rumble, one pulled out.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/gamepad_haptics.h"

namespace eng {
namespace {

struct Motor {
  int pulses = 0;
  Uint16 low = 0, high = 0;
};

int rumble(void* userdata, Uint16 low, Uint16 high) {
  auto* m = static_cast<Motor*>(userdata);
  // A rumble of zero is the stop SDL sends when the pulse's time is up.
  if (low == 0 && high == 0) return 0;
  ++m->pulses;
  m->low = low;
  m->high = high;
  return 0;
}

// A controller-shaped virtual joystick; with `motor`, its rumble lands there.
int attach(Motor* motor) {
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
  d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
  d.name = motor ? "test pad" : "test pad without motors";
  if (motor) {
    d.userdata = motor;
    d.Rumble = rumble;
  }
  return SDL_JoystickAttachVirtualEx(&d);
}

// Past a pulse's end, when SDL stops the motors (a pulse while they still run only
// lengthens the one running).
void letThePulseEnd() {
  SDL_Delay(100);
  SDL_JoystickUpdate();
}

TEST(GamepadHaptics, PulsesRumbleEveryControllerThatCanAndNothingElse) {
  GamepadHaptics haptics;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) GTEST_SKIP() << "no game controller subsystem";
  EXPECT_EQ(haptics.rumblingControllers(), 0);
  haptics.lightImpact();  // nothing attached: nothing happens, nothing fails

  Motor motor;
  const int pad = attach(&motor);
  ASSERT_GE(pad, 0) << SDL_GetError();
  ASSERT_EQ(attach(nullptr), pad + 1) << SDL_GetError();
  EXPECT_EQ(haptics.rumblingControllers(), 1) << "only the pad with motors rumbles";
  haptics.lightImpact();
  EXPECT_EQ(motor.pulses, 1);
  EXPECT_GT(motor.low, 0);
  EXPECT_GT(motor.high, 0);
  letThePulseEnd();

  // The player's haptics switch holds for the controller too.
  haptics.setEnabled(false);
  haptics.lightImpact();
  EXPECT_EQ(motor.pulses, 1);
  haptics.setEnabled(true);
  haptics.lightImpact();
  EXPECT_EQ(motor.pulses, 2);
  letThePulseEnd();

  // Pulled out: let go, and pulses are silent again.
  ASSERT_EQ(SDL_JoystickDetachVirtual(pad + 1), 0);
  ASSERT_EQ(SDL_JoystickDetachVirtual(pad), 0);
  SDL_JoystickUpdate();
  EXPECT_EQ(haptics.rumblingControllers(), 0);
  haptics.lightImpact();
  EXPECT_EQ(motor.pulses, 2);
}

}  // namespace
}  // namespace eng
