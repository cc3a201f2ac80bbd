// The drawing half of a frame on its own: the game's drawing steps in the
// order RunFrame calls them, from ClearBackBuffer to PresentFrame, with no
// logic before and no motion after.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

void DrawOneFrame(GameState& state, const AssetTable& assets);
