#include "player/lives.h"

#include <limits>

#include "platform/platform.h"

namespace {

constexpr int kInvincibleFrames = 120;
constexpr double kHitHalfSize = 8.0;
constexpr double kFallSpeed = 2.0;

}  // namespace

void UpdateInvincibility(GameState& state) {
  // The cap only matters for a timer loaded from outside: it ends at once.
  if (state.invincibleTimer > 0 && state.invincibleTimer < std::numeric_limits<int>::max()) {
    ++state.invincibleTimer;
  }
  if (state.invincibleTimer > kInvincibleFrames) {
    if (LastLifeLost(state)) state.scene = GameOver;
    state.invincibleTimer = 0;
  }
}

bool BulletTouchesAngel(const GameState& state, const Projectile& bullet) {
  return bullet.kind == EnemyBullet && state.invincibleTimer == 0 &&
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
    PlayTune(kGameOverJingle, TunePlay::Once);
    return true;
  }
  // Also reached once the fall has ended (lives -1 and the timer back at 0 on
  // the game-over frame): the count goes on down with nothing else.
  // Stops at the bottom of int, which only a loaded count comes near.
  if (state.lives > std::numeric_limits<int>::min()) --state.lives;
  state.invincibleTimer = 1;
  PlayEffect(assets.lifeLostSound);
  return false;
}
