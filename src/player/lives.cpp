#include "player/lives.h"

#include "platform/platform.h"

namespace {

constexpr int kInvincibleFrames = 120;
constexpr double kHitHalfSize = 8.0;
constexpr double kFallSpeed = 2.0;

}  // namespace

void UpdateInvincibility(GameState& state) {
  if (state.invincibleTimer > 0) ++state.invincibleTimer;
  if (state.invincibleTimer > kInvincibleFrames) {
    if (LastLifeLost(state)) state.scene = Scene::kGameOver;
    state.invincibleTimer = 0;
  }
}

bool BulletTouchesAngel(const GameState& state, const Projectile& bullet) {
  return bullet.kind == ProjectileKind::kEnemyBullet && state.invincibleTimer == 0 &&
         state.playerX - kHitHalfSize < bullet.x && bullet.x < state.playerX + kHitHalfSize &&
         state.playerY - kHitHalfSize < bullet.y && bullet.y < state.playerY + kHitHalfSize;
}

bool HitAngel(GameState& state, const AssetTable& assets) {
  if (state.lives == 0) {
    state.playerHeading = kPi / 2;
    state.playerSpeed = kFallSpeed;
    state.invincibleTimer = 1;
    state.lives = kLastLifeLost;
    PlayEffect(assets.lastLifeSound);
    PlayTune(kGameOverJingle, TunePlay::kOnce);
    return true;
  }
  // Also reached once the fall has ended (lives -1 and the timer back at 0 on
  // the game-over frame): the count goes on down with nothing else.
  --state.lives;
  state.invincibleTimer = 1;
  PlayEffect(assets.lifeLostSound);
  return false;
}
