// The enemies' slots: how one comes into being. A slot is live while its kind
// is not 0; the waves are the only creators.
#pragma once

#include "shell/game_state.h"

// The first slot from 0 whose kind is 0, or 0 when all are live: the newcomer
// then replaces the enemy in slot 0, which vanishes without a reward.
int FindFreeEnemy(const Enemy (&pool)[kEnemySlots]);

// Fills a record as a newly spawned enemy, age 0. aimHeading is left as the
// slot last held it: the kinds that read it write it first.
void InitEnemy(Enemy& record, double x, double y, double heading, double speed, int hp, int kind);
