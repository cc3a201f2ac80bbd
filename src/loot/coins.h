// Coins: the only loot and the only source of score. A defeated enemy bursts
// into coins whose number its kind sets and whose worth the angel's distance
// sets; they drift left, home in on the angel while it is not charging, and
// are collected on touch.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"
#include "state/pools.h"

// A fresh drifting coin of this tier, with its tier's random drift to the left
// (one random draw).
void InitCoin(Coin& coin, double x, double y, int tier);

// The `count` coins of the enemy in `enemySlot`, made while its record is
// still whole, each in the first free slot: every coin of the burst shares one
// tier, set by how close the angel at (angelX, angelY) stands. Three random
// draws per coin: x offset, y offset, drift.
void BurstCoins(GameState& state, double angelX, double angelY, int enemySlot, int count);

// Every frame of unpaused play while the angel lives, before the clamp: coins
// touching the angel are collected, and those near it are drawn in while Z is
// not held.
void CollectCoins(GameState& state, const AssetTable& assets);

// Frees the coins outside -96..736 across or -96..576 down (the bounds
// inside), once per frame of unpaused play.
void CullCoins(Coin (&pool)[kCoinSlots]);

// Every live coin spinning through its tier's three tiles, in slot order.
void DrawCoins(const Coin (&pool)[kCoinSlots], const AssetTable& assets);

// In every scene, after the angel has moved: a drifting coin drifts, a homing
// one steps 8 pixels straight at the angel; every coin ages.
void MoveCoins(GameState& state);
