/*
 * Starts, pauses and ends a game by rewriting the shared GameState. StartNewGame resets the angel,
 * empties the pools and zeroes the counters before switching to Play. HandlePause stands in for
 * the play logic while `paused` is 1, and LeaveGameOver goes back to the title. StartNewGame reads
 * the direction flags, so SampleInput must already have run in the frame that calls it.
 */
#include "shell/scenes.h"

#include "platform/platform.h"
#include "state/input.h"

namespace {

constexpr double kStartX = 80.0;
constexpr double kStartY = 240.0;
constexpr int kStartLives = 2;
constexpr int kFirstExtendScore = 10000;
constexpr int kTitleX = 160;
constexpr int kTitleY = 40;

// The angel as every game starts it.
void ResetAngel(GameState& state) {
  state.lives = kStartLives;
  state.playerX = kStartX;
  state.playerY = kStartY;
  state.playerHeading = 0.0;
  state.playerSpeed = 0.0;
  state.chargeFrames = 0;
  state.invincibleTimer = 0;
}

// The starting progress from the directions held, first match wins; a later
// start skips the easier wave bands.
int StartingProgress(const GameState& state) {
  // Up outranks down, and down outranks left and right, so holding up and down together starts at
  // 2000, not 4000. RaiseStage then climbs one stage per frame until the stage reaches progress /
  // 1000.
  if (state.upHeld != 0) return 2000;
  if (state.downHeld != 0) return 4000;
  if (state.leftHeld != 0) return 1000;
  if (state.rightHeld != 0) return 3000;
  return 0;
}

}  // namespace

void ClearPools(GameState& state) {
  // Coins keep their homing flag, velocity and heading; enemies keep aimHeading; projectiles keep
  // age and damage; effects keep their position.
  for (Enemy& e : state.EnemyPool) {
    e.x = e.y = e.heading = e.speed = 0.0;
    e.hp = e.kind = e.age = 0;
  }
  for (Coin& c : state.CoinPool) {
    c.x = c.y = 0.0;
    c.tier = c.age = 0;
  }
  for (Effect& e : state.EffectPool) {
    e.timer = 0;
    e.kind = EffectKind::kNone;
  }
  for (Projectile& p : state.ProjectilePool) {
    p.x = p.y = p.heading = p.speed = 0.0;
    p.kind = ProjectileKind::kFree;
  }
}

void StartNewGame(GameState& state, const AssetTable& assets) {
  ResetAngel(state);
  ClearPools(state);
  PlayEffect(assets.startSound);
  state.scene = Scene::kPlay;
  state.paused = 0;
  state.flashPhase = 0;
  state.score = 0;
  state.progress = 0;
  state.progressTimer = 0;
  state.stage = 0;
  state.stageFadeTimer = 0;
  state.skyIndex = 0;
  state.extendCount = 0;
  state.nextExtendScore = kFirstExtendScore;
  PlayTune(kGameTune, TunePlay::kLoop);
  for (int& digit : state.hudDigits) digit = 0;
  state.progress = StartingProgress(state);
}

void HandlePause(GameState& state) {
  // X is tested first, so X and Q pressed in the same frame resume play.
  if (PressedThisFrame(state, Button::kX)) {
    state.paused = 0;
  } else if (PressedThisFrame(state, Button::kQ)) {
    state.paused = 0;
    state.scene = Scene::kTitle;
    StopTune();
  }
}

void LeaveGameOver(GameState& state) {
  ResetAngel(state);
  state.progress = 0;
  state.progressTimer = 0;
  ClearPools(state);
  state.stageFadeTimer = 0;
  state.scene = Scene::kTitle;
  StopTune();
}

void DrawTitle(const AssetTable& assets) { DrawPicture(kTitleX, kTitleY, assets.titlePicture); }
