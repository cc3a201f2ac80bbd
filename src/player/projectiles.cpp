#include "player/projectiles.h"

#include <limits>

#include "platform/platform.h"
#include "player/lives.h"
#include "state/field.h"
#include "state/pixels.h"

namespace {

// A lance is made at age 1, and this frame's ageing already makes it 2, so it
// is gone when it reaches 6: four frames of play.
constexpr int kLanceEndAge = 6;

// The picture of a live kind; false for Free.
bool PictureOf(ProjectileKind kind, const AssetTable& assets, PictureHandle& picture) {
  switch (kind) {
    case ProjectileKind::kEnemyBullet: picture = assets.enemyBulletPicture; return true;
    case ProjectileKind::kArrow: picture = assets.arrowPicture; return true;
    case ProjectileKind::kLance: picture = assets.lancePicture; return true;
    default: return false;
  }
}

}  // namespace

void InitProjectile(Projectile& record, double x, double y, double heading, double speed,
                    ProjectileKind kind, int damage) {
  record.x = x;
  record.y = y;
  record.heading = heading;
  record.speed = speed;
  record.kind = kind;
  record.damage = damage;
  record.age = 1;
}

bool AgeProjectiles(GameState& state, const AssetTable& assets) {
  bool lastLifeLost = false;
  for (Projectile& p : state.ProjectilePool) {
    // Free slots age too, harmlessly; the cap only keeps a record that has
    // sat free for years from overflowing.
    // The new age is tested as worked out, not read back: read back, the
    // compiler fetched it with the kind beside it in one load, which had to
    // wait for the store before it to land.
    const int age = p.age != 0 && p.age < std::numeric_limits<int>::max() ? p.age + 1 : p.age;
    p.age = age;
    if (p.kind == ProjectileKind::kLance && age == kLanceEndAge) p.kind = ProjectileKind::kFree;
    // A bullet that touches the angel flies on; the invincibility its hit
    // starts keeps it and every later slot from hitting again.
    if (BulletTouchesAngel(state, p) && HitAngel(state, assets)) lastLifeLost = true;
  }
  return lastLifeLost;
}

void CullProjectiles(Projectile (&pool)[kProjectileSlots]) {
  for (Projectile& p : pool) {
    if (p.kind == ProjectileKind::kFree) continue;
    if (IsOutside(kProjectileField, p.x, p.y)) p.kind = ProjectileKind::kFree;
  }
}

void DrawProjectiles(const Projectile (&pool)[kProjectileSlots], const AssetTable& assets) {
  for (const Projectile& p : pool) {
    PictureHandle picture;
    if (!PictureOf(p.kind, assets, picture)) continue;
    DrawPictureRotated(ToPixel(p.x), ToPixel(p.y), p.heading, picture);
  }
}

void MoveProjectiles(Projectile (&pool)[kProjectileSlots]) {
  HeadingSteps steps;
  for (Projectile& p : pool) {
    if (p.kind == ProjectileKind::kFree) continue;
    steps.Step(p.x, p.y, p.heading, p.speed);
  }
}
