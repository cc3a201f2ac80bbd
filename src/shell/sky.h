// The sky behind every scene: its colour, two rows of clouds scrolling left,
// and the stage rises with their caption and the fades from day to evening to
// night.
#pragma once

#include "shell/asset_table.h"
#include "shell/game_state.h"

// Fills the screen with the current sky's colour. First thing drawn.
void DrawSky(const GameState& state);

// Draws both cloud rows where the last frame left them, then moves the upper
// row 1 and the lower row 2 pixels left, wrapping each cloud round the
// 720-pixel band. Runs in every scene, paused or not.
void ScrollClouds(GameState& state, const AssetTable& assets);

// Darkens the sky and clouds while the second or fourth stage rise runs, and
// switches the sky at the darkest frame, where the change cannot be seen.
void DrawStageFade(GameState& state);

// Only in the Play scene, paused or not: advances a running transition, blinks
// its caption, and raises the stage by one when progress has passed the next
// thousand.
void UpdateStage(GameState& state, const AssetTable& assets);
