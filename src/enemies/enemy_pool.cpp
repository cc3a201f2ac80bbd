#include "enemies/enemy_pool.h"

int FindFreeEnemy(const Enemy (&pool)[kEnemySlots]) {
  for (int slot = 0; slot < kEnemySlots; ++slot) {
    if (pool[slot].kind == 0) return slot;
  }
  return 0;
}

void InitEnemy(Enemy& record, double x, double y, double heading, double speed, int hp, int kind) {
  record.x = x;
  record.y = y;
  record.heading = heading;
  record.speed = speed;
  record.hp = hp;
  record.kind = kind;
  record.age = 0;
}
