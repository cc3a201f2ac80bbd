#include "enemies/culling.h"

namespace {

// Wide enough on the right for the farthest place a wave starts an enemy
// (x 862), so none is lost before it arrives.
constexpr double kFieldLeft = -96;
constexpr double kFieldRight = 880;
constexpr double kFieldTop = -96;
constexpr double kFieldBottom = 576;

}  // namespace

void CullEnemies(Enemy (&pool)[kEnemySlots]) {
  for (Enemy& e : pool) {
    if (e.kind == 0) continue;
    if (e.x < kFieldLeft || e.x > kFieldRight || e.y < kFieldTop || e.y > kFieldBottom) e.kind = 0;
  }
}
