// The sky behind every scene: its colour, two rows of clouds scrolling left,
// and the stage rises with their caption and the fades from day to evening to
// night.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Drawing, from the state as the frame's logic left it.

// Fills the screen with the current sky's colour. First thing drawn.
void DrawSky(const GameState& state);

// Both cloud rows where the last frame left them, in the current sky's tiles.
void DrawClouds(const GameState& state, const AssetTable& assets);

// Darkens the sky and clouds while the second or fourth stage rise runs.
void DrawStageFade(const GameState& state);

// In the Play scene, paused or not: "RANK UP" while a transition runs, blinking
// with the frame the transition is stepping to.
void DrawStageCaption(const GameState& state, const AssetTable& assets);

// After the frame is drawn, in this order, so that each reads what was drawn.

// Moves the upper row 1 and the lower row 2 pixels left, wrapping each cloud
// round the 720-pixel band. Every scene, paused or not.
void ScrollClouds(GameState& state);

// Switches the sky at the fade's darkest frame, where the change cannot be
// seen. Every scene, before the transition steps on.
void SwitchSky(GameState& state);

// Only in the Play scene, paused or not: the running transition steps a frame,
// then the stage rises by one (restarting the transition, with its sound) when
// progress has passed the next thousand.
void AdvanceStageFade(GameState& state);
void RaiseStage(GameState& state, const AssetTable& assets);
