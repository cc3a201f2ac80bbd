#include "full_load.h"

namespace {

// The enemy grid. Columns 75 apart and rows 58 apart keep a lance (half-size
// 48 x 16) on one enemy off its neighbours (enemy half-size 16), and leave
// room between columns for an arrow (half-size 8) that touches nobody.
constexpr int kGridSide = 8;
constexpr double kGridLeft = 100;
constexpr double kColumnStep = 75;
constexpr double kGridTop = 40;
constexpr double kRowStep = 58;

// An age past the halt (50) and before leaving (210); three ages give the
// three wing-beat tiles, and a few kinds fire at them, as in real play.
constexpr int kEnemyAges[] = {100, 110, 120};

constexpr double kAngelX = 40;
constexpr double kAngelY = 240;

// The five headings of the charged fan, so the rotated drawing turns the
// arrow picture by the angles the game really uses.
constexpr double kFanStep = kPi / 24;
constexpr double kArrowSpeed = 24;
constexpr int kLanceDamage = 8;
constexpr int kArrowDamage = 5;

// Coins on a 32 x 32 grid right of the angel's pull box.
constexpr int kCoinColumns = 32;
constexpr double kCoinLeft = 120;
constexpr double kCoinStepX = 16;
constexpr double kCoinTop = 12;
constexpr double kCoinStepY = 14;

// Timers at which popups are drawn (not a multiple of 3, not yet expired) and
// rings are drawn (1..12).
constexpr int kPopupTimers[] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14};
constexpr int kRingTimers = 12;

double EnemyX(int slot) { return kGridLeft + kColumnStep * (slot % kGridSide); }
double EnemyY(int slot) { return kGridTop + kRowStep * (slot / kGridSide); }

void PlaceEnemies(GameState& state, int hp) {
  for (int slot = 0; slot < kEnemySlots; ++slot) {
    Enemy& e = state.EnemyPool[slot];
    e.x = EnemyX(slot);
    e.y = EnemyY(slot);
    e.heading = 0;
    e.speed = 0;
    e.aimHeading = kPi;
    e.hp = hp;
    e.kind = slot % 16 + 1;
    e.age = kEnemyAges[slot % 3];
  }
}

void PlaceProjectiles(GameState& state) {
  for (int slot = 0; slot < kProjectileSlots; ++slot) {
    Projectile& p = state.ProjectilePool[slot];
    const int pair = slot / 2;
    p.age = 1;
    if (slot % 2 == 0) {
      // On enemy pair % 64: the pool's 256 lances give each enemy four.
      const int enemy = pair % kEnemySlots;
      p.x = EnemyX(enemy);
      p.y = EnemyY(enemy);
      p.heading = 0;
      p.speed = 0;
      p.kind = ProjectileKind::kLance;
      p.damage = kLanceDamage;
    } else {
      // Half-way between two columns of a row, a little up or down.
      const int row = pair % kGridSide;
      const int gap = pair / kGridSide % (kGridSide - 1);
      p.x = kGridLeft + kColumnStep * gap + kColumnStep / 2;
      p.y = kGridTop + kRowStep * row + (pair % 5 - 2) * 3;
      p.heading = (pair % 5 - 2) * kFanStep;
      p.speed = kArrowSpeed;
      p.kind = ProjectileKind::kArrow;
      p.damage = kArrowDamage;
    }
  }
}

void PlaceCoins(GameState& state) {
  for (int slot = 0; slot < kCoinSlots; ++slot) {
    Coin& c = state.CoinPool[slot];
    c.x = kCoinLeft + kCoinStepX * (slot % kCoinColumns);
    c.y = kCoinTop + kCoinStepY * (slot / kCoinColumns);
    c.tier = slot % 3 + 1;
    c.age = slot % 12;
    c.homing = 1;
    c.vx = -1.9;
    c.vy = 0;
    c.heading = kPi;
  }
}

void PlaceEffects(GameState& state) {
  constexpr int kPopupTimerCount = sizeof kPopupTimers / sizeof kPopupTimers[0];
  for (int slot = 0; slot < kEffectSlots; ++slot) {
    Effect& fx = state.EffectPool[slot];
    fx.x = 80 + 5 * slot;
    fx.y = 30 + 3 * slot;
    if (slot % 4 == 3) {
      fx.kind = EffectKind::kDefeatRing;
      fx.timer = 1 + slot / 4 % kRingTimers;
    } else {
      fx.kind = static_cast<EffectKind>(static_cast<int>(EffectKind::kScorePopup1) + slot % 4);
      fx.timer = kPopupTimers[slot % kPopupTimerCount];
    }
  }
}

}  // namespace

void MakeFullLoad(GameState& state, int enemyHp) {
  state.scene = Scene::kPlay;
  state.paused = 0;
  state.playerX = kAngelX;
  state.playerY = kAngelY;
  state.playerHeading = 0;
  state.playerSpeed = 0;
  state.flashPhase = 1;
  state.chargeFrames = 0;
  state.lives = 2;
  state.invincibleTimer = 0;
  // Mid-band 3 on an evening sky, between two waves: no wave spawns and no
  // stage rises in the frame.
  state.progress = 3500;
  state.progressTimer = 150;
  state.stage = 3;
  state.stageFadeTimer = 0;
  state.skyIndex = 1;
  state.score = 123450;
  state.nextExtendScore = 150000;
  state.extendCount = 3;
  PlaceEnemies(state, enemyHp);
  PlaceProjectiles(state);
  PlaceCoins(state);
  PlaceEffects(state);
}
