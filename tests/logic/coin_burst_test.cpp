// The burst of a defeated enemy: how many coins and how rich, the order of
// its random draws, and the slots it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coin_frames.h"
#include "enemies/damage.h"
#include "enemies/kinds.h"
#include "game_frames.h"
#include "loot/coins.h"
#include "platform/platform.h"

namespace {

using cointest::CoinFrames;
using cointest::CountOf;
using cointest::Drifting;
using cointest::ExpectedDrift;
using cointest::ExpectFreed;
using cointest::HomingAt;
using cointest::kCoinSheet;
using cointest::kCoinSound;
using cointest::Sitting;
using cointest::StandingArrow;
using gametest::Drawn;
using gametest::Effects;
using gametest::Pictures;
using headless::Call;
using headless::Op;

// Adds nothing to CoinFrames; its tests drive a burst through HitEnemies, Frame or BurstCoins and
// then read the coin pool.
class CoinBurst : public CoinFrames {};

// Each kind's enemy has one hit point, so one arrow on its centre defeats it. HitEnemies runs
// alone, so no coin moves, ages or is collected before the pool is read. The angel at (320, 240)
// is 19.5 across and 39.75 down from the enemy, well inside 96, so every coin is tier 1.
TEST_F(CoinBurst, EachKindBurstsIntoItsOwnNumberOfCoins) {
  // Coins per kind, indexed by kind - 1: kind 1 gives 4 and kind 16 gives 100.
  const int coinsOfKind[] = {4, 10, 8, 30, 24, 20, 45, 18, 15, 60, 40, 32, 18, 80, 70, 100};
  // A new kind without a count here stops the build.
  static_assert(std::size(coinsOfKind) == kKindCount, "a count for every kind");
  constexpr double kEx = 300.5, kEy = 200.25;
  Quiet(320, 240);
  for (int kind = 1; kind <= kKindCount; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    // Each kind starts from an empty coin pool, so its burst begins at slot 0.
    Empty();
    state.EnemyPool[1] = Sitting(kEx, kEy, 1, kind);
    state.ProjectilePool[2] = StandingArrow(kEx, kEy);
    HitEnemies(state, assets);
    ASSERT_EQ(state.EnemyPool[1].kind, 0);
    const std::vector<int> live = LiveSlots();
    ASSERT_EQ(static_cast<int>(live.size()), coinsOfKind[kind - 1]);
    for (int slot : live) {
      const Coin& c = state.CoinPool[slot];
      EXPECT_EQ(c.tier, 1);
      // Whole-pixel offsets from 6 up and left of the centre to 74 beyond.
      const double ox = c.x - kEx;
      const double oy = c.y - kEy;
      // The centre keeps its fractions, 300.5 and 200.25, yet each offset is whole, because the
      // draw is divided by ten as an int before 6 is taken off.
      EXPECT_EQ(ox, std::trunc(ox));
      EXPECT_EQ(oy, std::trunc(oy));
      EXPECT_GE(ox, -6);
      EXPECT_LE(ox, 74);
      EXPECT_GE(oy, -6);
      EXPECT_LE(oy, 74);
    }
    // Every slot was empty beforehand, so a count of n with n - 1 as the last live slot means
    // slots 0 to n - 1 exactly, with no gap.
    EXPECT_EQ(live.back(), coinsOfKind[kind - 1] - 1) << "a burst fills the first free slots";
  }
}

// Frame is used rather than HitEnemies because the angel's clamp runs inside the frame. Under 96
// gives tier 1, 96 up to under 196 gives tier 2, and 196 or more gives tier 3.
TEST_F(CoinBurst, TheTierFollowsTheAngelsDistanceAfterTheClampAndIsSharedByTheBurst) {
  // The angel stands off the field before the frame, so its distance before
  // the clamp would give another tier than the distance after it.
  const struct {
    double angelX, angelY;  // before the clamp
    double enemyX, enemyY;
    int tier;
  } cases[] = {
      {-10, 240, 95.9, 240, 1},   // 95.9 after the clamp, 105.9 before
      {-10, 240, 96, 240, 2},     // exactly 96
      {-10, 240, 195.9, 240, 2},  // 195.9 after, 205.9 before
      {-10, 240, 196, 240, 3},    // exactly 196
      {320, 500, 320, 384.1, 1},  // 95.9 above the bottom edge
      {320, 500, 320, 384, 2},
      {320, -20, 320, 195.9, 2},  // 195.9 below the top edge
      {320, -20, 320, 196, 3},
  };
  Quiet();
  for (const auto& c : cases) {
    std::ostringstream where;
    where << "angel (" << c.angelX << ", " << c.angelY << "), enemy (" << c.enemyX << ", "
          << c.enemyY << ")";
    SCOPED_TRACE(where.str());
    Empty();
    // The y cases need 500 to clamp to 480 and -20 to 0: 480 - 384.1 = 95.9, and 195.9 - 0 =
    // 195.9.
    state.playerX = c.angelX;
    state.playerY = c.angelY;
    // Kind 14 never fires and bursts into 80 coins.
    state.EnemyPool[1] = Sitting(c.enemyX, c.enemyY, 1, 14);
    state.ProjectilePool[2] = StandingArrow(c.enemyX, c.enemyY);
    Frame();
    ASSERT_EQ(state.EnemyPool[1].kind, 0);
    ASSERT_EQ(LiveSlots().size(), 80u);
    // The tier is worked out once for the whole burst, so all 80 slots must agree.
    for (int slot : LiveSlots()) ASSERT_EQ(state.CoinPool[slot].tier, c.tier) << "slot " << slot;
  }
}

// BurstCoins runs from a seed, and the draw after it is kept as a marker. Reseeding and replaying
// the x, y and drift draws for each coin must rebuild every coin and land on the same marker. The
// angel 9.75 by 9.5 away gives tier 1, 100 away gives tier 2 and 250 away gives tier 3.
TEST_F(CoinBurst, EachCoinDrawsItsXOffsetThenItsYOffsetThenItsDrift) {
  constexpr double kEx = 300.25, kEy = 200.5;
  constexpr std::uint32_t kSeed = 4242;
  const struct {
    double angelX, angelY;
    int tier;
  } cases[] = {{310, 210, 1}, {kEx + 100, kEy, 2}, {kEx, kEy - 250, 3}};
  Quiet();
  for (const auto& c : cases) {
    SCOPED_TRACE("tier " + std::to_string(c.tier));
    Empty();
    // Kind 2 bursts into ten coins.
    state.EnemyPool[1] = Sitting(kEx, kEy, 0, 2);
    SeedRandom(kSeed);
    BurstCoins(state, c.angelX, c.angelY, 1, KindOf(2).coins);
    const int after = RandomUpTo(1000000);

    SeedRandom(kSeed);
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE("coin " + std::to_string(i));
      // For example, a draw of 437 gives 43 - 6 = 37 pixels.
      const int ox = RandomUpTo(800) / 10 - 6;
      const int oy = RandomUpTo(800) / 10 - 6;
      const double vx = ExpectedDrift(c.tier);
      const Coin& coin = state.CoinPool[i];
      EXPECT_EQ(coin.x, kEx + ox);
      EXPECT_EQ(coin.y, kEy + oy);
      EXPECT_EQ(coin.tier, c.tier);
      EXPECT_EQ(coin.vx, vx);
      EXPECT_EQ(coin.vy, 0);
      EXPECT_EQ(coin.age, 0);
      EXPECT_EQ(coin.homing, 0);
    }
    EXPECT_EQ(state.CoinPool[10].tier, 0);
    // Any extra draw inside the burst would move the generator on and change this value.
    EXPECT_EQ(RandomUpTo(1000000), after) << "three draws per coin and no more";
  }
}

// The coin starts with age 77, homing 1, drift 9, vy 0.5 and heading 1.25, so each reset field
// visibly changes; only the heading must survive.
TEST_F(CoinBurst, InitCoinStartsAFreshDriftingCoinAndLeavesItsHeading) {
  // The drift in tenths of a pixel per frame, lowest and highest, per tier.
  const struct {
    // Tier 1 takes a draw of 0 to 8 tenths less 2.2, so 0 gives -2.2 and 8 gives -1.4; tiers 2 and
    // 3 take 0 to 6 tenths less 1.9 and less 1.8.
    int tier, slowest, fastest;
  } tiers[] = {{1, -14, -22}, {2, -13, -19}, {3, -12, -18}};
  for (const auto& t : tiers) {
    SCOPED_TRACE("tier " + std::to_string(t.tier));
    Coin coin{1, 2, 3, 77, 1, 9, 0.5, 1.25};
    // InitCoin and ExpectedDrift both follow the same seed, so they read the same draw only if the
    // drift is InitCoin's first draw.
    SeedRandom(99);
    InitCoin(coin, 10.5, 20.25, t.tier);
    SeedRandom(99);
    EXPECT_EQ(coin.vx, ExpectedDrift(t.tier));
    EXPECT_EQ(coin.x, 10.5);
    EXPECT_EQ(coin.y, 20.25);
    EXPECT_EQ(coin.tier, t.tier);
    EXPECT_EQ(coin.age, 0);
    EXPECT_EQ(coin.homing, 0);
    EXPECT_EQ(coin.vy, 0);
    EXPECT_EQ(coin.heading, 1.25);

    // Every drift of the tier's range turns up, and nothing outside it.
    std::set<long> tenths;
    for (int i = 0; i < 3000; ++i) {
      InitCoin(coin, 0, 0, t.tier);
      // The drift comes from subtracting decimals, so ten times it is rounded to a whole tenth
      // before it is compared.
      tenths.insert(std::lround(coin.vx * 10));
    }
    std::set<long> expected;
    for (long v = t.fastest; v <= t.slowest; ++v) expected.insert(v);
    EXPECT_EQ(tenths, expected);
  }
}

// A slot is free when its tier is 0. The search takes the lowest free slot, and when none is free
// it falls back to slot 0, as the last case shows.
TEST_F(CoinBurst, FindFreeSlotTakesTheFirstFreeSlotOrElseSlotZero) {
  const struct {
    int takenBelow;  // slots 0 .. takenBelow - 1 in use
    bool lastTaken;
    int found;
  } cases[] = {
      {0, false, 0}, {1, false, 1}, {5, true, 5}, {kCoinSlots - 1, false, kCoinSlots - 1},
      {kCoinSlots, true, 0},
  };
  for (const auto& c : cases) {
    for (int slot = 0; slot < kCoinSlots; ++slot) {
      state.CoinPool[slot].tier = slot < c.takenBelow ? 2 : 0;
    }
    // Taking the last slot as well shows that a taken slot above the first free one changes
    // nothing.
    if (c.lastTaken) state.CoinPool[kCoinSlots - 1].tier = 3;
    EXPECT_EQ(FindFreeSlot(state.CoinPool), c.found) << c.takenBelow << " taken";
  }
}

// With every slot taken, each of the four coins lands in slot 0 over the one before, so only the
// fourth survives. The angel is passed at the enemy's own place, distance 0, hence tier 1.
TEST_F(CoinBurst, ABurstIntoAFullPoolLeavesOnlyItsLastCoinInSlotZero) {
  constexpr double kEx = 250, kEy = 150;
  constexpr std::uint32_t kSeed = 31;
  Quiet();
  for (int slot = 0; slot < kCoinSlots; ++slot) {
    state.CoinPool[slot] = Drifting(1000 + slot, 9, 3, -1.2, 5);
  }
  state.EnemyPool[1] = Sitting(kEx, kEy, 0, 1);  // four coins
  SeedRandom(kSeed);
  BurstCoins(state, kEx, kEy, 1, KindOf(1).coins);

  SeedRandom(kSeed);
  int ox = 0, oy = 0;
  double vx = 0;
  // Replaying the four coins' draws in order leaves ox, oy and vx holding the fourth coin's
  // values.
  for (int i = 0; i < 4; ++i) {
    ox = RandomUpTo(800) / 10 - 6;
    oy = RandomUpTo(800) / 10 - 6;
    vx = ExpectedDrift(1);
  }
  const Coin& first = state.CoinPool[0];
  EXPECT_EQ(first.x, kEx + ox);
  EXPECT_EQ(first.y, kEy + oy);
  EXPECT_EQ(first.vx, vx);
  EXPECT_EQ(first.tier, 1);
  EXPECT_EQ(first.age, 0);
  // The other slots keep their own x of 1000 + slot, tier 3 and age 5, so no coin went anywhere
  // but slot 0.
  for (int slot = 1; slot < kCoinSlots; ++slot) {
    const Coin& c = state.CoinPool[slot];
    ASSERT_TRUE(c.x == 1000 + slot && c.tier == 3 && c.age == 5) << "slot " << slot;
  }
}

}  // namespace
