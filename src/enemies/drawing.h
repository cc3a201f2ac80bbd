// The enemies on screen: every kind looks alike, so the small digits of its
// hit points above it are the player's only view of how tough one is.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Every live enemy in slot order, later ones on top: its wing beat by age and
// its hit points (the last two digits) above it. In Play and GameOver, paused
// or not.
void DrawEnemies(const GameState& state, const AssetTable& assets);
