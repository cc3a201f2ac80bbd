#include "enemies/damage.h"

#include <cstdint>
#include <cstring>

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

bool IsShot(const Projectile& p) {
  return p.kind == ProjectileKind::kArrow || p.kind == ProjectileKind::kLance;
}

// Which shots an enemy's centre can lie near. The field is cut into columns
// and into rows of strips; each strip holds one bit per projectile slot, set
// for every arrow and lance whose reach (its half-size plus the enemy's, and a
// pixel to spare for rounding) covers any of the strip. An enemy can only be
// touched by a shot set in both its centre's column and its centre's row, so
// its turn walks those bits, lowest slot first: the pass's own order, with the
// pairs that cannot touch left out. Things past the edges share the outermost
// strips, and a position that is not a number lands in the first, where its
// test fails as it always did.
//
// A shot's reach is a run of neighbouring strips, so it is written as two
// toggles, where its run starts and just past where it ends, and one running
// exclusive-or down the strips turns the toggles into runs. Marking then costs
// the same whatever the strips' size, so they can be narrow: a strip much
// narrower than the gap between a lance's reach and the next enemy in the
// line keeps that enemy's shots out of its neighbours' walks.
class ShotStrips {
 public:
  explicit ShotStrips(const Projectile (&pool)[kProjectileSlots]) {
    std::memset(columns_, 0, sizeof columns_);
    std::memset(rows_, 0, sizeof rows_);
    for (int slot = 0; slot < kProjectileSlots; ++slot) {
      const Projectile& p = pool[slot];
      if (!IsShot(p)) continue;
      const HalfSize& half = p.kind == ProjectileKind::kArrow ? kArrowHalf : kLanceHalf;
      const double reachX = half.width + kEnemyHalf + kSpare;
      const double reachY = half.height + kEnemyHalf + kSpare;
      Toggle(columns_, Column(p.x - reachX), Column(p.x + reachX), slot);
      Toggle(rows_, Row(p.y - reachY), Row(p.y + reachY), slot);
    }
    RunDown(columns_, kColumns);
    RunDown(rows_, kRows);
  }

  // Calls visit(slot) for each shot that may touch an enemy centred at (x, y),
  // in rising slot order.
  template <typename Visit>
  void Near(double x, double y, Visit visit) const {
    const Word* column = columns_[Column(x)];
    const Word* row = rows_[Row(y)];
    for (int w = 0; w < kWords; ++w) {
      Word bits = column[w] & row[w];
      while (bits != 0) {
        visit(w * kWordBits + __builtin_ctzll(bits));
        bits &= bits - 1;
      }
    }
  }

 private:
  using Word = std::uint64_t;
  static constexpr int kWordBits = 64;
  static constexpr int kWords = (kProjectileSlots + kWordBits - 1) / kWordBits;
  static constexpr double kSpare = 1;
  // Beyond where enemies and shots are let go, with room to spare.
  static constexpr double kLeft = -128;
  static constexpr double kColumnWidth = 8;
  static constexpr int kColumns = 128;
  static constexpr double kTop = -128;
  static constexpr double kRowHeight = 16;
  static constexpr int kRows = 48;

  // Never decreasing in v, so a reach [lo, hi] covers the strip of every
  // point between lo and hi, and its first strip is never past its last.
  static int Strip(double v, double origin, double width, int count) {
    const double t = (v - origin) * (1 / width);
    // Chosen rather than branched on: four a shot, in no pattern.
    const double low = t >= 0 ? t : 0;
    return static_cast<int>(low < count ? low : count - 1);
  }

  static int Column(double x) { return Strip(x, kLeft, kColumnWidth, kColumns); }
  static int Row(double y) { return Strip(y, kTop, kRowHeight, kRows); }

  // Each slot toggles one strip on and the one past its run off; the extra
  // strip at the end takes the toggles of runs that reach the last strip.
  static void Toggle(Word (*strips)[kWords], int first, int last, int slot) {
    const Word bit = Word{1} << (slot % kWordBits);
    strips[first][slot / kWordBits] ^= bit;
    strips[last + 1][slot / kWordBits] ^= bit;
  }

  // Each strip holds what the strips before it left on, changed by its own
  // toggles.
  static void RunDown(Word (*strips)[kWords], int count) {
    // Two words an operation: one register on every machine the game builds
    // for (wider, without AVX, went through memory).
    using Two = Word __attribute__((vector_size(2 * sizeof(Word))));
    static_assert(kWords % 2 == 0, "a strip is whole pairs of words");
    for (int w = 0; w < kWords; w += 2) {
      Two on;
      std::memcpy(&on, &strips[0][w], sizeof on);
      for (int s = 1; s < count; ++s) {
        Two toggles;
        std::memcpy(&toggles, &strips[s][w], sizeof toggles);
        on ^= toggles;
        std::memcpy(&strips[s][w], &on, sizeof on);
      }
    }
  }

  Word columns_[kColumns + 1][kWords];
  Word rows_[kRows + 1][kWords];
};

}  // namespace

void HitEnemies(GameState& state, const AssetTable& assets) {
  // Nothing in the pass moves anything or makes a shot, and an arrow can only
  // be used up, so the strips made here hold every pair that can touch.
  const ShotStrips strips(state.ProjectilePool);
  for (int slot = 0; slot < kEnemySlots; ++slot) {
    Enemy& e = state.EnemyPool[slot];
    if (e.kind == 0) continue;
    // The projectile loop goes on after a defeat: the freed record keeps its
    // place and hit points, so later shots on the same spot are still used up.
    strips.Near(e.x, e.y, [&](int shot) {
      Projectile& p = state.ProjectilePool[shot];
      if (!IsShot(p)) return;
      if (!Touches(e, p, p.kind == ProjectileKind::kArrow ? kArrowHalf : kLanceHalf)) return;
      e.hp -= p.damage;
      if (p.kind == ProjectileKind::kArrow) p.kind = ProjectileKind::kFree;
      if (e.hp < 1 && e.kind != 0) DefeatEnemy(state, slot);
      PlayEffect(assets.enemyHitSound);
    });
  }
}

void DefeatEnemy(GameState& state, int enemySlot) {
  Enemy& e = state.EnemyPool[enemySlot];
  // The angel as this frame's clamp left it.
  BurstCoins(state, state.playerX, state.playerY, enemySlot, KindOf(e.kind).coins);
  SpawnEffect(state, e.x, e.y, EffectKind::kDefeatRing);
  e.kind = 0;
}
