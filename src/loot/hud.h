// The heads-up display: score at the top left, progress at the top right and,
// during play, one heart per spare life.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// `value`, 0 .. 10^count - 1, as `count` decimal digits with leading zeros,
// most significant first.
void DigitsOf(int value, int count, int* digits);

// Draws `value` as `count` digit glyphs at x = x0, x0 + 16, ... along the top
// edge.
void DrawDigits(const AssetTable& assets, int value, int count, int x0);

// Every frame, in every scene, after every other caption but the game-over one.
void DrawHud(const GameState& state, const AssetTable& assets);

// After the frame is drawn: `hudDigits` keeps the digits the HUD showed, the
// score's seven and then the progress's four over the first of them.
void RecordHudDigits(GameState& state);
