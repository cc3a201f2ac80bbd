// The sky behind every scene: its colour, two rows of clouds scrolling left,
// and the stage rises with their caption and the fades from day to evening to
// night.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Fills the screen with the current sky's colour. First thing drawn.
void DrawSky(const GameState& state);

// Both cloud rows where the last frame left them, in the current sky's tiles.
void DrawClouds(const GameState& state, const AssetTable& assets);

// Right after they are drawn: moves the upper row 1 and the lower row 2 pixels
// left, wrapping each cloud round the 720-pixel band. Every scene, paused or
// not.
void ScrollClouds(GameState& state);

// Darkens the sky and clouds while the second or fourth stage rise runs.
void DrawStageFade(const GameState& state);

// Right after the fade is drawn: switches the sky at the darkest frame, where
// the change cannot be seen.
void SwitchSky(GameState& state);

// The stage steps, only in the Play scene, paused or not, in this order: the
// running transition advances a frame, its caption blinks with it, and the
// stage rises by one (with its sound) when progress has passed the next
// thousand.
void AdvanceStageFade(GameState& state);
void DrawStageCaption(const GameState& state, const AssetTable& assets);
void RaiseStage(GameState& state, const AssetTable& assets);
