// How far a game has come, and the waves it brings: progress grows by 75 for
// every 300 frames of play and chooses the family of formations; a wave comes
// every 300 frames, or at once when the field has been cleared.
#pragma once

#include "state/game_state.h"

// The band of formations, 0..5, that a progress value selects.
int WaveBandOf(int progress);

// Early in every frame of unpaused play: when the period has just begun,
// spawns one formation of the current band, chosen with one random draw.
void SpawnWave(GameState& state);

// The last step of every frame of unpaused play: advances the flash phase and
// the period, pays the unfinished share of the period when the field is empty,
// adds 75 at the end of each period, and holds progress at 5000.
void UpdateProgress(GameState& state);
