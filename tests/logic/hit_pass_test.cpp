// The hit pass walks, for each enemy, only the shots near it. Against the
// plain pass over every pair, on crowded random fields, it must leave exactly
// the same enemies, shots, coins, effects, sounds and random draws behind.
// Within one enemy's turn the order of its touches shows in nothing but the
// hit sounds, which are all alike, so equal outcomes over fields where enemies
// fall mid-turn, arrows are shared and the coin pool runs full are the whole
// of what the order can change.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "enemies/damage.h"
#include "game_frames.h"
#include "platform/platform.h"

namespace {

using gametest::Effects;
using gametest::GameFrames;

// The pass as it was first written: every live enemy in slot order against
// every projectile slot in order, strict boxes, 16 each way for the enemy,
// 8 x 8 for an arrow, 48 x 16 for a lance.
void AllPairsHitPass(GameState& state, const AssetTable& assets) {
  for (int slot = 0; slot < kEnemySlots; ++slot) {
    Enemy& e = state.EnemyPool[slot];
    if (e.kind == 0) continue;
    for (Projectile& p : state.ProjectilePool) {
      if (p.kind != ProjectileKind::kArrow && p.kind != ProjectileKind::kLance) continue;
      const bool arrow = p.kind == ProjectileKind::kArrow;
      const double hw = arrow ? 8 : 48;
      const double hh = arrow ? 8 : 16;
      if (!(e.x + 16 > p.x - hw && e.y + 16 > p.y - hh && e.x - 16 < p.x + hw && e.y - 16 < p.y + hh)) continue;
      e.hp -= p.damage;
      if (arrow) p.kind = ProjectileKind::kFree;
      if (e.hp < 1 && e.kind != 0) DefeatEnemy(state, slot);
      PlayEffect(assets.enemyHitSound);
    }
  }
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

std::string Differences(const GameState& a, const GameState& b) {
  std::string out;
  auto note = [&](const char* pool, int slot) {
    out += std::string(pool) + "[" + std::to_string(slot) + "] ";
  };
  for (int i = 0; i < kEnemySlots; ++i) {
    const Enemy &x = a.EnemyPool[i], &y = b.EnemyPool[i];
    if (x.hp != y.hp || x.kind != y.kind || !SameBits(x.x, y.x) || !SameBits(x.y, y.y)) note("enemy", i);
  }
  for (int i = 0; i < kProjectileSlots; ++i) {
    const Projectile &x = a.ProjectilePool[i], &y = b.ProjectilePool[i];
    if (x.kind != y.kind || x.damage != y.damage || !SameBits(x.x, y.x) || !SameBits(x.y, y.y)) note("shot", i);
  }
  for (int i = 0; i < kCoinSlots; ++i) {
    const Coin &x = a.CoinPool[i], &y = b.CoinPool[i];
    if (x.tier != y.tier || x.age != y.age || x.homing != y.homing || !SameBits(x.x, y.x) ||
        !SameBits(x.y, y.y) || !SameBits(x.vx, y.vx) || !SameBits(x.vy, y.vy))
      note("coin", i);
  }
  for (int i = 0; i < kEffectSlots; ++i) {
    const Effect &x = a.EffectPool[i], &y = b.EffectPool[i];
    if (x.kind != y.kind || x.timer != y.timer || !SameBits(x.x, y.x) || !SameBits(x.y, y.y)) note("effect", i);
  }
  return out;
}

// Crowded fields: enemies on a coarse lattice (so many of them share edges
// with shots exactly), shots heaped on and around them at the boxes' exact
// reaches and a hair either side, some of everything past the field's edges
// or at no number at all.
class CrowdedField {
 public:
  explicit CrowdedField(std::uint32_t seed) : draw_(seed) {}

  void Fill(GameState& state) {
    for (Enemy& e : state.EnemyPool) {
      e = Enemy{Place(-140, 920), Place(-140, 620), 0, 0, 0, Between(1, 40), Between(0, 7) == 0 ? 0 : Between(1, 16), 100};
    }
    const double reaches[] = {0, 4, 23.9, 24, 24.1, 31.9, 32, 32.1, 40, 63.9, 64, 64.1, 70, 100};
    for (Projectile& p : state.ProjectilePool) {
      const Enemy& near = state.EnemyPool[Between(0, kEnemySlots - 1)];
      const double dx = reaches[Between(0, 13)] * (Between(0, 1) ? 1 : -1);
      const double dy = reaches[Between(0, 13)] * (Between(0, 1) ? 1 : -1);
      const bool onEnemy = Between(0, 3) != 0;
      p = Projectile{onEnemy ? near.x + dx : Place(-140, 920), onEnemy ? near.y + dy : Place(-140, 620), 0, 0,
                     static_cast<ProjectileKind>(Between(0, 3)), 1, Between(1, 8)};
    }
    // Some coins and effects already live; sometimes the coin pool is all
    // taken, so bursts overwrite slot 0.
    const bool fullCoins = Between(0, 3) == 0;
    for (Coin& c : state.CoinPool) {
      c = Coin{};
      if (fullCoins || Between(0, 1) == 0) c = Coin{Place(0, 640), Place(0, 480), Between(1, 3), 3, 0, -1.5, 0, 0};
    }
    for (Effect& fx : state.EffectPool) {
      fx = Between(0, 1) == 0 ? Effect{} : Effect{Place(0, 640), Place(0, 480), 2, EffectKind::kScorePopup2};
    }
    state.playerX = Place(0, 640);
    state.playerY = Place(0, 480);
  }

 private:
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(draw_); }

  double Place(double lo, double hi) {
    switch (Between(0, 40)) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return std::numeric_limits<double>::infinity();
      case 2: return -std::numeric_limits<double>::infinity();
      case 3: return 1e300;
      case 4: return -1e18;
      case 5: return std::uniform_real_distribution<double>(lo, hi)(draw_);
      default: return lo + 8 * Between(0, static_cast<int>((hi - lo) / 8));
    }
  }

  std::mt19937 draw_;
};

class HitPass : public GameFrames {};

TEST_F(HitPass, LeavesWhatThePlainPassOverEveryPairLeaves) {
  Playing();
  int touchedAnywhere = 0;
  int fellAnywhere = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("field " + std::to_string(seed));
    CrowdedField(seed).Fill(state);
    GameState plain = state;
    headless::TakeCalls();

    SeedRandom(seed);
    HitEnemies(state, assets);
    const auto sounds = Effects(headless::TakeCalls());
    const int nextDraw = RandomUpTo(1 << 30);

    SeedRandom(seed);
    AllPairsHitPass(plain, assets);
    const auto plainSounds = Effects(headless::TakeCalls());
    const int plainNextDraw = RandomUpTo(1 << 30);

    EXPECT_EQ(Differences(state, plain), "");
    EXPECT_EQ(sounds, plainSounds);
    EXPECT_EQ(nextDraw, plainNextDraw);
    touchedAnywhere += static_cast<int>(plainSounds.size());
    for (int i = 0; i < kEnemySlots; ++i) fellAnywhere += plain.EnemyPool[i].kind == 0 && plain.EnemyPool[i].hp < 1;
  }
  // The fields must be crowded enough to mean something.
  EXPECT_GT(touchedAnywhere, 300 * 50);
  EXPECT_GT(fellAnywhere, 300 * 5);
}

}  // namespace
