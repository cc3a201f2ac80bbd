// Enemies that have wandered far off screen are let go, without a reward.
#pragma once

#include "state/game_state.h"

// Frees every live enemy whose centre lies outside -96..880 across or -96..576
// down (the bounds inside), writing its kind alone. Once per frame of unpaused
// play.
void CullEnemies(Enemy (&pool)[kEnemySlots]);
