// Enemy bullets against the angel: spare lives, the invincibility after a hit,
// and the last hit that ends the game.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Every frame of unpaused play, alive or dead, before the projectiles age:
// counts the frames since the last hit, and 120 frames after it makes the
// angel vulnerable again, or, after the last hit, shows the game-over screen.
void UpdateInvincibility(GameState& state);

// An enemy bullet whose centre lies strictly inside the 16 x 16 square round
// the angel's centre, while the angel can be hit. The angel's sprite plays no
// part.
bool BulletTouchesAngel(const GameState& state, const Projectile& bullet);

// One touching bullet: a spare life lost, or with none left the end of the game
// (the fall, the death sound and the jingle), which returns true.
bool HitAngel(GameState& state, const AssetTable& assets);
