// The heads-up display: score at the top left, progress at the top right and,
// during play, one heart per spare life.
#pragma once

#include "shell/asset_table.h"
#include "shell/game_state.h"

// Draws `value` as `count` digit glyphs with leading zeros, most significant
// first, at x = x0, x0 + 16, ... along the top edge. The digits pass through
// `hudDigits`. A value outside 0 .. 10^count - 1 is drawn clamped into it.
void DrawDigits(GameState& state, const AssetTable& assets, int value, int count, int x0);

// Every frame, in every scene, after every other caption but the game-over one.
void DrawHud(GameState& state, const AssetTable& assets);
