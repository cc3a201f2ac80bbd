#include "player/lives.h"

#include <limits>

#include "platform/platform.h"
#include "storage/record_file.h"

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
    if (state.lives < 0) state.scene = GameOver;
    state.invincibleTimer = 0;
  }
}

bool BulletTouchesAngel(const GameState& state, const Projectile& bullet) {
  return bullet.kind == EnemyBullet && state.invincibleTimer == 0 &&
         state.playerX - kHitHalfSize < bullet.x && bullet.x < state.playerX + kHitHalfSize &&
         state.playerY - kHitHalfSize < bullet.y && bullet.y < state.playerY + kHitHalfSize;
}

void HitAngel(GameState& state, const AssetTable& assets) {
  if (state.lives == 0) {
    // The record is written first, so the score is safe whatever happens
    // during the fall.
    UpdateRecordFile(state.score);
    state.playerHeading = kPi / 2;
    state.playerSpeed = kFallSpeed;
    state.invincibleTimer = 1;
    state.lives = -1;
    PlayEffect(assets.lastLifeSound);
    PlayTune(kGameOverJingle, TunePlay::Once);
  } else {
    // Also reached once the fall has ended (lives -1 and the timer back at 0
    // on the game-over frame): the count goes on down with nothing else.
    // Stops at the bottom of int, which only a loaded count comes near.
    if (state.lives > std::numeric_limits<int>::min()) --state.lives;
    state.invincibleTimer = 1;
    PlayEffect(assets.lifeLostSound);
  }
}
