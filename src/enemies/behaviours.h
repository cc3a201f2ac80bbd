// What each of the sixteen kinds of enemy does with its life: when it halts,
// when and how it fires, when it leaves. The kinds differ only in these rules.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Once per frame of unpaused play, alive or dead, right after the wave step:
// every live enemy in slot order halts, fires and turns to leave by its kind's
// rule at its current age, then grows a frame older and moves one step.
void UpdateEnemies(GameState& state, const AssetTable& assets);
