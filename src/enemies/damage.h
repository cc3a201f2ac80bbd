// The angel's shots against the enemies: arrows are used up by a touch, lances
// are not, and an enemy worn below 1 hit point bursts into coins.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// Every frame of unpaused play, after the clamp: each live enemy in slot order
// against each arrow and lance in slot order. Every touch takes the shot's
// damage and plays the hit sound, also on an enemy defeated earlier in the
// same enemy's turn, which is not defeated twice.
void HitEnemies(GameState& state, const AssetTable& assets);

// The kind's coins, their worth by the angel's distance at this moment, a ring
// where the enemy was, and the slot freed (its kind alone).
void DefeatEnemy(GameState& state, int enemySlot);
