// The clock of a game: counters advanced once per frame of unpaused play, as
// the last step of the play logic.
#pragma once

#include "shell/game_state.h"

// Advances flashPhase through 0..4, so the angel's charge flash shows on one
// frame in five.
void UpdateProgress(GameState& state);
