#include "engine/input/gamepad_haptics.h"

#include <SDL.h>

#include <algorithm>

#include "engine/platform/log.h"

namespace eng {

namespace {

// A phone's light tap is a few milliseconds; a controller's motors need a little longer
// to spin up before a pulse is felt at all.
constexpr Uint16 kLowMotor = 0x3000;
constexpr Uint16 kHighMotor = 0x7000;
constexpr Uint32 kPulseMs = 45;

}  // namespace

GamepadHaptics::GamepadHaptics() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) logLine("haptics: no game controllers ({}); pulses stay silent", SDL_GetError());
}

GamepadHaptics::~GamepadHaptics() {
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamepadHaptics::refresh() {
  if (!started_) return;
  // Let go of the controllers pulled out, then open the new ones.
  std::erase_if(controllers_, [](SDL_GameController* c) {
    if (SDL_GameControllerGetAttached(c) == SDL_TRUE) return false;
    SDL_GameControllerClose(c);
    return true;
  });
  SDL_JoystickUpdate();
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) != SDL_TRUE) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    const bool open = std::any_of(controllers_.begin(), controllers_.end(), [&](auto* c) {
      return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
    });
    if (open) continue;
    SDL_GameController* c = SDL_GameControllerOpen(i);
    if (c == nullptr) continue;
    if (SDL_GameControllerHasRumble(c) == SDL_TRUE)
      controllers_.push_back(c);
    else
      SDL_GameControllerClose(c);
  }
}

int GamepadHaptics::rumblingControllers() {
  refresh();
  return static_cast<int>(controllers_.size());
}

void GamepadHaptics::playLightImpact() {
  refresh();
  for (SDL_GameController* c : controllers_)
    SDL_GameControllerRumble(c, kLowMotor, kHighMotor, kPulseMs);
}

}  // namespace eng
