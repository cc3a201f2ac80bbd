// What a long run checks after every frame, and the pools driven full from
// outside, the way no ordinary game can fill them in a few minutes.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "state/game_state.h"
#include "soak/soak_player.h"

namespace soak {

// The first rule of the state a frame broke, or "" when all hold: every
// counter in its range, every slot's kind one the game knows, every position
// of a live record a finite number.
std::string BrokenRule(const GameState& state);

// Live slots of the enemy, effect, projectile and coin pools, in that order.
using PoolCounts = std::array<int, 4>;
constexpr PoolCounts kPoolSizes = {kEnemySlots, kEffectSlots, kProjectileSlots, kCoinSlots};
PoolCounts LiveSlots(const GameState& state);

// Every slot of every pool taken by a live record with values a game can
// give it, scattered over the field: enemies of every kind and age, bullets,
// arrows and lances, coins of every tier, homing or not, and every effect.
void FillPools(GameState& state, Dice& dice);

// The best score stored in the record file of the working folder; nothing
// when there is no file or its text is not exactly what the game writes.
std::optional<int> StoredRecord();

}  // namespace soak
