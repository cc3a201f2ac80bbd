// The heaviest frame the game can be handed: every pool full at once, laid
// out so that every pass over every pool does all of its work.
#pragma once

#include "state/game_state.h"

// Hit points that four lances a frame cannot use up: every enemy stands
// through the whole hit pass and meets every projectile slot.
constexpr int kStandingHp = 99;
// One lance brings each enemy down: the frame where everything falls at once,
// each burst writing into a full coin pool and each ring into a full effect
// pool.
constexpr int kFallingHp = 1;

// Turns a record that has had its start-up values into a game in play with
//   - all 64 enemy slots live on an 8 x 8 grid, halted, with `enemyHp`;
//   - all 512 projectile slots live: lances standing on the enemies (four to
//     an enemy, each one touching it) alternating with arrows in the gaps
//     between them, which touch none, so that none is used up and every one
//     of them is still drawn;
//   - all 1024 coins drawn in towards the angel, clear of its pickup box;
//   - all 120 effects live: score popups and defeat rings on showing frames.
// The angel stands left of the grid, away from every bullet the enemies fire
// in the frame, so it is not hit and the frame runs the full play logic.
void MakeFullLoad(GameState& state, int enemyHp);
