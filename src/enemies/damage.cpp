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

// Where things stand, cut into columns and into rows of strips, as runs of
// strips: a reach [lo, hi] is written as two toggles, where its run starts
// and just past where it ends, and one running exclusive-or down the strips
// turns the toggles into runs. Things past the edges share the outermost
// strips, and a position that is not a number lands in the first, where its
// test fails as it always did. Strips narrower than the gap between a
// lance's reach and the next enemy in the line keep apart what cannot touch.
namespace strips {

constexpr double kLeft = -128;  // beyond where enemies and shots are let go
constexpr double kColumnWidth = 8;
constexpr int kColumns = 128;
constexpr double kTop = -128;
constexpr double kRowHeight = 16;
constexpr int kRows = 48;

// Never decreasing in v, so a reach [lo, hi] covers the strip of every point
// between lo and hi, and its first strip is never past its last.
inline int Strip(double v, double origin, double width, int count) {
  const double t = (v - origin) * (1 / width);
  // Chosen rather than branched on: several a thing, in no pattern.
  const double low = t >= 0 ? t : 0;
  return static_cast<int>(low < count ? low : count - 1);
}

inline int Column(double x) { return Strip(x, kLeft, kColumnWidth, kColumns); }
inline int Row(double y) { return Strip(y, kTop, kRowHeight, kRows); }

}  // namespace strips

// Which enemies a shot of one kind can touch, by where the shot's centre
// lies: each strip holds one bit per enemy slot, set for every live enemy
// whose reach for that kind (the two half-sizes, and a pixel to spare for
// rounding) covers any of the strip. A shot touching an enemy lies within
// the enemy's reach, so it finds that enemy set in both its centre's column
// and its centre's row.
class EnemyStrips {
 public:
  using Word = std::uint64_t;
  static_assert(kEnemySlots <= 64, "one bit per enemy slot in a word");

  EnemyStrips(const Enemy (&pool)[kEnemySlots], const HalfSize& shot) {
    std::memset(columns_, 0, sizeof columns_);
    std::memset(rows_, 0, sizeof rows_);
    const double reachX = shot.width + kEnemyHalf + kSpare;
    const double reachY = shot.height + kEnemyHalf + kSpare;
    for (int slot = 0; slot < kEnemySlots; ++slot) {
      const Enemy& e = pool[slot];
      if (e.kind == 0) continue;
      const Word bit = Word{1} << slot;
      Toggle(columns_, strips::Column(e.x - reachX), strips::Column(e.x + reachX), bit);
      Toggle(rows_, strips::Row(e.y - reachY), strips::Row(e.y + reachY), bit);
    }
    RunDown(columns_, strips::kColumns);
    RunDown(rows_, strips::kRows);
  }

  // The enemies a shot centred at (x, y) may touch.
  Word At(double x, double y) const {
    return columns_[strips::Column(x)] & rows_[strips::Row(y)];
  }

 private:
  static constexpr double kSpare = 1;

  // The extra strip at the end takes the toggles of runs that reach the last.
  static void Toggle(Word* strip, int first, int last, Word bit) {
    strip[first] ^= bit;
    strip[last + 1] ^= bit;
  }

  // Each strip holds what the strips before it left on, changed by its own
  // toggles.
  static void RunDown(Word* strip, int count) {
    for (int s = 1; s < count; ++s) strip[s] ^= strip[s - 1];
  }

  Word columns_[strips::kColumns + 1];
  Word rows_[strips::kRows + 1];
};

// For each enemy slot, the shots that may touch it, one bit per projectile
// slot: its turn walks those bits, lowest slot first, which is the pass's
// own order with the pairs that cannot touch left out. The shots look the
// enemies up rather than the other way round: there are eight times as many
// shots, and a shot looks up one place where an enemy would mark a run.
class ShotsNear {
 public:
  ShotsNear(const Enemy (&enemies)[kEnemySlots], const Projectile (&shots)[kProjectileSlots]) {
    const EnemyStrips byArrow(enemies, kArrowHalf);
    const EnemyStrips byLance(enemies, kLanceHalf);
    std::memset(near_, 0, sizeof near_);
    for (int slot = 0; slot < kProjectileSlots; ++slot) {
      const Projectile& p = shots[slot];
      if (!IsShot(p)) continue;
      const EnemyStrips& strips = p.kind == ProjectileKind::kArrow ? byArrow : byLance;
      Word targets = strips.At(p.x, p.y);
      const Word bit = Word{1} << (slot % kWordBits);
      while (targets != 0) {
        near_[__builtin_ctzll(targets)][slot / kWordBits] |= bit;
        targets &= targets - 1;
      }
    }
  }

  // Calls visit(slot) for each shot that may touch the enemy in enemySlot,
  // in rising slot order.
  template <typename Visit>
  void Near(int enemySlot, Visit visit) const {
    const Word* shots = near_[enemySlot];
    for (int w = 0; w < kWords; ++w) {
      Word bits = shots[w];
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

  Word near_[kEnemySlots][kWords];
};

}  // namespace

void HitEnemies(GameState& state, const AssetTable& assets) {
  // Nothing in the pass moves anything or makes a shot, an arrow can only be
  // used up and an enemy's turn frees no other enemy, so the pairs found here
  // hold every pair that can touch.
  const ShotsNear near(state.EnemyPool, state.ProjectilePool);
  for (int slot = 0; slot < kEnemySlots; ++slot) {
    Enemy& e = state.EnemyPool[slot];
    if (e.kind == 0) continue;
    // The projectile loop goes on after a defeat: the freed record keeps its
    // place and hit points, so later shots on the same spot are still used up.
    near.Near(slot, [&](int shot) {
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
