// The angel's weapon button and the pause button, read in the part of the
// frame that runs only while the angel is alive and the game is not paused.
#pragma once

#include "shell/game_state.h"

// Every frame of unpaused play while the angel lives. X pressed this frame
// pauses; the rest of this frame's play logic still runs.
void UpdateCharge(GameState& state);
