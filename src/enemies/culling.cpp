/*
 * Frees each live enemy whose centre lies outside the enemy field.
 */
#include "enemies/culling.h"

#include "state/field.h"

void CullEnemies(Enemy (&pool)[kEnemySlots]) {
  for (Enemy& e : pool) {
    if (e.kind == 0) continue;
    if (IsOutside(kEnemyField, e.x, e.y)) e.kind = 0;
  }
}
