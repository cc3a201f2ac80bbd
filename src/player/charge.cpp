#include "player/charge.h"

#include "shell/input.h"

void UpdateCharge(GameState& state) {
  if (PressedThisFrame(state, Button::X)) state.paused = 1;
}
