// The scenes (title, play with its pause, game over), every move between
// them, and the resets that start and end a game.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Frees every slot of every pool. Only the fields that mark a slot free, and
// those a fresh game must not inherit, are cleared; the rest keep their values.
void ClearPools(GameState& state);

// Z pressed on the title screen: a fresh game with the start chime and the
// tune. A direction held in this frame picks a later starting progress.
void StartNewGame(GameState& state, const AssetTable& assets);

// Instead of the play logic while paused: X resumes, otherwise Q quits to the
// title, leaving the game as it stood.
void HandlePause(GameState& state);

// Z held on the game-over screen: back to the title. The last game's score
// and sky stay on show until the next game starts.
void LeaveGameOver(GameState& state);

// The title picture, in place of everything that moves.
void DrawTitle(const AssetTable& assets);
