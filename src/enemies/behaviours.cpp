#include "enemies/behaviours.h"

#include <limits>

#include "enemies/kinds.h"
#include "platform/platform.h"
#include "player/projectiles.h"
#include "state/field.h"
#include "state/maths.h"
#include "state/pools.h"

namespace {

constexpr int kHaltAge = 50;
constexpr double kLeaveSpeed = 6;
constexpr int kEnemyBulletDamage = 1;

bool FiresAt(const FireWhen& when, int age) {
  if (when.every == 0) return false;
  if (age % when.every != when.remainder) return false;
  if (age <= when.after || age >= when.before) return false;
  return !when.firstHalfOfEachSixty || age % 60 < 30;
}

// From the enemy's centre to the angel's, as the angel stood after the last
// frame's move.
double AimAtAngel(const GameState& state, const Enemy& e) {
  return HeadingTo(state.playerY - e.y, state.playerX - e.x);
}

double BaseOf(const Volley& volley, const GameState& state, const Enemy& e) {
  switch (volley.base) {
    case Base::kFixed: return 0;
    case Base::kAngel: return AimAtAngel(state, e);
    case Base::kStored: return e.aimHeading;
    case Base::kTurning: return (e.age / 8) * 27 * kPi / 512;  // a 27/512 turn per 8 frames
  }
  return 0;
}

void FireVolley(GameState& state, const Enemy& e, const Volley& volley, const AssetTable& assets,
                SlotTaker<Projectile, kProjectileSlots>& slots) {
  const double base = BaseOf(volley, state, e);
  for (int i = 0; i < volley.count; ++i) {
    // The scatter is drawn before the slot is searched, bullet by bullet.
    const int units = volley.scatter ? RandomUpTo(32) - 16 : volley.multipliers[i];
    const double heading = base + units * volley.unit;
    Projectile& slot = state.ProjectilePool[slots.Next()];
    InitProjectile(slot, e.x, e.y, heading, volley.speed, ProjectileKind::kEnemyBullet, kEnemyBulletDamage);
  }
  PlayEffect(assets.enemyFireSound);
}

}  // namespace

void UpdateEnemies(GameState& state, const AssetTable& assets) {
  HeadingSteps steps;
  // Enemies only add bullets here, so every volley of the pass takes its
  // slots from one taker.
  SlotTaker bulletSlots(state.ProjectilePool);
  for (Enemy& e : state.EnemyPool) {
    if (e.kind == 0) continue;
    const Behaviour& rule = KindOf(e.kind).behaviour;
    if (rule.halts && e.age == kHaltAge) {
      e.heading = 0;
      e.speed = 0;
      if (rule.aimsAtHalt) e.aimHeading = AimAtAngel(state, e);
    }
    if (rule.reaimsAt59 && e.age % 60 == 59) e.aimHeading = AimAtAngel(state, e);
    if (FiresAt(rule.fire, e.age)) FireVolley(state, e, rule.volley, assets, bulletSlots);
    // The heading is still 0 from the halt: off to the right.
    if (rule.leaveAge != 0 && e.age == rule.leaveAge) e.speed = kLeaveSpeed;
    if (e.age < std::numeric_limits<int>::max()) ++e.age;
    steps.Step(e.x, e.y, e.heading, e.speed);
  }
}
