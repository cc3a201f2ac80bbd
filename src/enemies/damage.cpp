#include "enemies/damage.h"

#include "enemies/kinds.h"
#include "loot/coins.h"
#include "loot/effects.h"
#include "platform/platform.h"

namespace {

constexpr double kEnemyHalf = 16;

struct HalfSize {
  double width, height;
};
constexpr HalfSize kArrowHalf = {8, 8};
constexpr HalfSize kLanceHalf = {48, 16};

// Strict on all four sides: an arrow 24 pixels from an enemy's centre, or a
// lance 64 across or 32 down, misses.
bool Touches(const Enemy& e, const Projectile& p, const HalfSize& half) {
  return e.x + kEnemyHalf > p.x - half.width && e.y + kEnemyHalf > p.y - half.height &&
         e.x - kEnemyHalf < p.x + half.width && e.y - kEnemyHalf < p.y + half.height;
}

}  // namespace

void HitEnemies(GameState& state, const AssetTable& assets) {
  for (int slot = 0; slot < kEnemySlots; ++slot) {
    Enemy& e = state.EnemyPool[slot];
    if (e.kind == 0) continue;
    // The projectile loop goes on after a defeat: the freed record keeps its
    // place and hit points, so later shots on the same spot are still used up.
    for (Projectile& p : state.ProjectilePool) {
      if (p.kind != ProjectileKind::kArrow && p.kind != ProjectileKind::kLance) continue;
      if (!Touches(e, p, p.kind == ProjectileKind::kArrow ? kArrowHalf : kLanceHalf)) continue;
      e.hp -= p.damage;
      if (p.kind == ProjectileKind::kArrow) p.kind = ProjectileKind::kFree;
      if (e.hp < 1 && e.kind != 0) DefeatEnemy(state, slot);
      PlayEffect(assets.enemyHitSound);
    }
  }
}

void DefeatEnemy(GameState& state, int enemySlot) {
  Enemy& e = state.EnemyPool[enemySlot];
  // The angel as this frame's clamp left it.
  BurstCoins(state, state.playerX, state.playerY, enemySlot, KindOf(e.kind).coins);
  SpawnEffect(state, e.x, e.y, EffectKind::kDefeatRing);
  e.kind = 0;
}
