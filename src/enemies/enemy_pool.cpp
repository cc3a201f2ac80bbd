/*
 * Writes a spawned enemy's position, motion, hit points and kind into a slot record, restarting
 * its age.
 */
#include "enemies/enemy_pool.h"

void InitEnemy(Enemy& record, double x, double y, double heading, double speed, int hp, int kind) {
  record.x = x;
  record.y = y;
  record.heading = heading;
  record.speed = speed;
  record.hp = hp;
  record.kind = kind;
  record.age = 0;
}
