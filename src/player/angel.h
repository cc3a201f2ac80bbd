// The angel: steered by the direction keys, moved once per frame after the
// picture is shown, kept inside the screen, and drawn with its cues (the charge
// flash, the blink after a hit, the fall after the last one).
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Sets heading and speed from this frame's direction keys. Only while the angel
// lives and the game runs unpaused; it does not move the angel.
void SteerAngel(GameState& state);

// Keeps the centre inside the screen. A dead angel has no floor, so it can
// fall out at the bottom.
void ClampAngel(GameState& state);

// Draws the angel in Play and GameOver, paused or not.
void DrawAngel(const GameState& state, const AssetTable& assets);

// One step along the heading, in every scene, after the present; nothing
// clamps here, so a paused angel drifts on.
void MoveAngel(GameState& state);
