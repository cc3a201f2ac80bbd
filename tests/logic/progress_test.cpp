// Progress and the waves it brings, step by step: the bands, the wave step's
// slots and its one random draw, the progress step's field-clear payment,
// period and cap, and a fair choice among the eight patterns of a band.
//
// The entries of each pattern are taken from the game's table here; that the
// table itself holds the intended formations is wave_table_test's business.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "enemies/progress.h"
#include "enemies/wave_table.h"
#include "platform/platform.h"
#include "wave_checks.h"

namespace {

using wavetest::NextWaveDraws;
using wavetest::Where;

// The record is large for the stack, and a test wants it zeroed.
std::unique_ptr<GameState> FreshState() { return std::make_unique<GameState>(); }

// An enemy exactly as the wave step leaves it: the entry's values, age 0.
void ExpectSpawned(const Enemy& e, const WaveEntry& w) {
  EXPECT_EQ(e.x, w.x);
  EXPECT_EQ(e.y, w.y);
  EXPECT_EQ(e.heading, w.heading);
  EXPECT_EQ(e.speed, w.speed);
  EXPECT_EQ(e.hp, w.hp);
  EXPECT_EQ(e.kind, KindNumber(w.kind));
  EXPECT_EQ(e.age, 0);
}

// Slots 0 .. count-1 hold the pattern as spawned and the next slot is free.
bool HoldsJustSpawned(const Enemy (&pool)[kEnemySlots], const WavePattern& p) {
  for (int i = 0; i < p.count; ++i) {
    const Enemy& e = pool[i];
    const WaveEntry& w = p.entries[i];
    if (e.x != w.x || e.y != w.y || e.heading != w.heading || e.speed != w.speed ||
        e.hp != w.hp || e.kind != KindNumber(w.kind) || e.age != 0) {
      return false;
    }
  }
  return p.count == kEnemySlots || pool[p.count].kind == 0;
}

TEST(WaveBands, TheBandIsProgressInWholeThousands) {
  const struct {
    int progress, band;
  } cases[] = {{0, 0},    {999, 0},  {1000, 1}, {1999, 1}, {2000, 2}, {2999, 2},
               {3000, 3}, {3999, 3}, {4000, 4}, {4999, 4}, {5000, 5}};
  for (const auto& c : cases) EXPECT_EQ(WaveBandOf(c.progress), c.band) << c.progress;
}

TEST(WaveBands, AWaveIsDrawnFromTheBandOfTheProgressItFinds) {
  const struct {
    int progress, band, pattern;
  } cases[] = {{0, 0, 1},    {999, 0, 6},  {1000, 1, 2}, {1999, 1, 5}, {2000, 2, 7}, {2999, 2, 0},
               {3000, 3, 3}, {3999, 3, 6}, {4000, 4, 4}, {4999, 4, 1}, {5000, 5, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE("progress " + std::to_string(c.progress));
    auto state = FreshState();
    state->progress = c.progress;
    NextWaveDraws(c.pattern);
    SpawnWave(*state);
    EXPECT_TRUE(HoldsJustSpawned(state->EnemyPool, WavePatternOf(c.band, c.pattern)))
        << "expected " << Where(c.band, c.pattern);
  }
}

TEST(WaveSpawning, EveryPatternLandsInTheFirstSlotsInTableOrder) {
  for (int band = 0; band < kWaveBands; ++band) {
    for (int pattern = 0; pattern < kPatternsPerBand; ++pattern) {
      SCOPED_TRACE(Where(band, pattern));
      auto state = FreshState();
      // A stored direction no spawn may touch.
      for (Enemy& e : state->EnemyPool) e.aimHeading = 7.5;
      state->progress = band * 1000 + (band < 5 ? 321 : 0);
      NextWaveDraws(pattern);
      SpawnWave(*state);

      const WavePattern& p = WavePatternOf(band, pattern);
      for (int slot = 0; slot < kEnemySlots; ++slot) {
        const Enemy& e = state->EnemyPool[slot];
        if (slot < p.count) {
          ExpectSpawned(e, p.entries[slot]);
        } else {
          EXPECT_EQ(e.kind, 0) << "slot " << slot;
        }
        EXPECT_EQ(e.aimHeading, 7.5) << "slot " << slot;
      }
      // The wave step leaves both counters to the progress step.
      EXPECT_EQ(state->progressTimer, 0);
      EXPECT_EQ(state->progress, band * 1000 + (band < 5 ? 321 : 0));
    }
  }
}

TEST(WaveSpawning, TheWaveStepDrawsOnceAndOnlyWhenAWaveIsDue) {
  SeedRandom(99);
  const int first = RandomUpTo(INT_MAX);
  const int second = RandomUpTo(INT_MAX);

  for (int timer : {1, 2, 150, 299}) {
    auto state = FreshState();
    state->progressTimer = timer;
    SeedRandom(99);
    SpawnWave(*state);
    for (const Enemy& e : state->EnemyPool) EXPECT_EQ(e.kind, 0) << "timer " << timer;
    EXPECT_EQ(state->progressTimer, timer);
    EXPECT_EQ(RandomUpTo(INT_MAX), first) << "timer " << timer << ": nothing drawn";
  }

  auto state = FreshState();
  SeedRandom(99);
  SpawnWave(*state);
  EXPECT_NE(state->EnemyPool[0].kind, 0);
  EXPECT_EQ(RandomUpTo(INT_MAX), second) << "exactly one draw for the wave";
}

TEST(ProgressStep, PaysClearsAddsPeriodsAndCaps) {
  constexpr int kNone = -1;
  const struct {
    int liveSlot;  // the one live enemy, or kNone for an empty field
    int timer, progress;
    int progressAfter, timerAfter;
  } cases[] = {
      // A field clear pays (timer / 300) x 75 of the period, truncated; the
      // timer has already counted this frame.
      {kNone, 0, 1000, 1000, 0},   // 1: 0.25
      {kNone, 1, 1000, 1000, 0},   // 2: 0.5
      {kNone, 2, 1000, 1000, 0},   // 3: 0.75
      {kNone, 3, 1000, 1001, 0},   // 4: 1
      {kNone, 149, 1000, 1037, 0},  // 150: 37.5
      {kNone, 298, 1000, 1074, 0},  // 299: 74.75
      {kNone, 299, 1000, 1075, 0},  // 300: the clear pays 75, the period nothing more
      // One live enemy anywhere in the pool holds the payment back.
      {0, 149, 1000, 1000, 150},
      {31, 149, 1000, 1000, 150},
      {63, 149, 1000, 1000, 150},
      {63, 0, 1000, 1000, 1},
      {63, 298, 1000, 1000, 299},
      {63, 299, 1000, 1075, 0},
      // The cap, after either payment.
      {63, 299, 4990, 5000, 0},
      {63, 299, 5000, 5000, 0},
      {63, 0, 5000, 5000, 1},
      {kNone, 299, 4999, 5000, 0},
      {kNone, 298, 4930, 5000, 0},
      {kNone, 149, 4950, 4987, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("live slot " + std::to_string(c.liveSlot) + ", timer " + std::to_string(c.timer) +
                 ", progress " + std::to_string(c.progress));
    auto state = FreshState();
    // Free slots with every field but kind still set, as defeat and culling
    // leave them: only kind says whether a slot is live.
    for (Enemy& e : state->EnemyPool) e = Enemy{500, 200, 1, 2, 3, 4, 0, 5};
    if (c.liveSlot != kNone) state->EnemyPool[c.liveSlot].kind = 12;
    state->progressTimer = c.timer;
    state->progress = c.progress;
    UpdateProgress(*state);
    EXPECT_EQ(state->progress, c.progressAfter);
    EXPECT_EQ(state->progressTimer, c.timerAfter);
  }
}

TEST(ProgressStep, AWaveRemovedInItsOwnFrameGainsNothingAndTheNextComesAtOnce) {
  auto state = FreshState();
  state->progress = 1500;
  NextWaveDraws(5);
  SpawnWave(*state);
  ASSERT_TRUE(HoldsJustSpawned(state->EnemyPool, WavePatternOf(1, 5)));
  // All six shot down later in the same frame, as the hit pass frees them.
  for (Enemy& e : state->EnemyPool) e.kind = 0;
  UpdateProgress(*state);
  EXPECT_EQ(state->progress, 1500) << "a timer of 1 is worth 0.25 points";
  EXPECT_EQ(state->progressTimer, 0);

  NextWaveDraws(6);
  SpawnWave(*state);
  EXPECT_TRUE(HoldsJustSpawned(state->EnemyPool, WavePatternOf(1, 6))) << "the very next frame";
}

TEST(WavePatternChoice, EachOfTheEightPatternsOfABandIsEquallyLikely) {
  // Pearson's chi-square over 4000 waves per band, 7 degrees of freedom. A
  // fair draw stays below 32 but for about once in 25000 seeds, and the seed
  // is fixed; one pattern never drawn alone would add 500.
  constexpr int kWaves = 4000;
  constexpr double kExpected = kWaves / 8.0;
  SeedRandom(20240611);
  for (int band = 0; band < kWaveBands; ++band) {
    SCOPED_TRACE("band " + std::to_string(band));
    int counts[kPatternsPerBand] = {};
    int unknown = 0;
    auto state = FreshState();
    state->progress = band * 1000 + (band < 5 ? 500 : 0);
    for (int wave = 0; wave < kWaves; ++wave) {
      for (Enemy& e : state->EnemyPool) e.kind = 0;
      SpawnWave(*state);
      int found = -1;
      for (int p = 0; p < kPatternsPerBand && found < 0; ++p) {
        if (HoldsJustSpawned(state->EnemyPool, WavePatternOf(band, p))) found = p;
      }
      if (found < 0) {
        ++unknown;
      } else {
        ++counts[found];
      }
    }
    EXPECT_EQ(unknown, 0) << "waves that are no pattern of this band";
    double chiSquare = 0;
    for (int p = 0; p < kPatternsPerBand; ++p) {
      EXPECT_GT(counts[p], 0) << "pattern " << p;
      chiSquare += (counts[p] - kExpected) * (counts[p] - kExpected) / kExpected;
    }
    EXPECT_LT(chiSquare, 32.0);
  }
}

}  // namespace
