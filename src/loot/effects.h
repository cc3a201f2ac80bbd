// Short marks of events: the points of a collected coin, a ring where an enemy
// fell, and the blinking caption after an extra life. One pool, one pass per
// drawn frame that draws, ages and expires them all.
#pragma once

#include "shell/asset_table.h"
#include "shell/game_state.h"

// Starts an effect in the first free slot, or in slot 0 when all are taken.
void SpawnEffect(GameState& state, double x, double y, int kind);

// The effect pass, in the drawing of Play and GameOver, paused or not: draws
// and advances every effect. Returns the slot of the extend marker the pass
// ended with, or -1 for none.
int UpdateEffects(GameState& state, const AssetTable& assets);

// After the projectiles: the extend caption while the marker the pass
// reported lives, hidden on every third frame.
void DrawExtendCaption(const GameState& state, const AssetTable& assets, int markerSlot);
