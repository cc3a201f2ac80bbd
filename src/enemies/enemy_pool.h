// The enemies' slots: how one comes into being. A slot is live while its kind
// is not 0; the waves are the only creators, each enemy in the first free slot
// (FindFreeSlot), so a full pool replaces slot 0 without a reward.
#pragma once

#include "state/game_state.h"
#include "state/pools.h"

// Fills a record as a newly spawned enemy, age 0. aimHeading is left as the
// slot last held it: the kinds that read it write it first.
void InitEnemy(Enemy& record, double x, double y, double heading, double speed, int hp, int kind);
