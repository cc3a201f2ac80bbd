// The score, which only collected coins raise, and the extra lives it buys at
// rising thresholds: 10,000, then 20,000 more, 30,000 more, and so on.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Adds a coin's points. A score that would pass the largest int stays there.
void AddScore(GameState& state, int points);

// Once per frame of unpaused play: a score beyond the next threshold gives one
// extra life, with its sound and blinking caption, and sets the next
// threshold. At most one per frame; a second threshold passed at once pays
// in the next frame.
void CheckExtend(GameState& state, const AssetTable& assets);
