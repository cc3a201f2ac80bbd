// The waves over whole frames: the first frame of play, the slots a wave
// takes around live enemies and in a full pool, the 300-frame rhythm and the
// field-clear payment, the cap, the pause, and the flash phase.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "enemies/progress.h"
#include "enemies/wave_table.h"
#include "game_frames.h"
#include "platform/platform.h"
#include "wave_checks.h"

namespace {

using gametest::GameFrames;
using wavetest::ExpectArrived;
using wavetest::NextWaveDraws;
using wavetest::Where;

// An enemy that holds the field: kind 1 never fires, halts or leaves, and at
// speed 0 it stays in the far corner. Old enough not to pass for a newcomer.
constexpr Enemy kIdle = {870, 570, 0, 0, 0, 1, 1, 1000};

class WaveFrames : public GameFrames {
 protected:
  // A frame after which every projectile is gone: over hundreds of frames the
  // enemies' bullets would cost the angel its lives, and the shot the start
  // press fires would one day reach an enemy. Neither is what these tests are
  // about, and both happen only after the steps they look at.
  void QuietFrame(std::uint32_t padBits = 0) {
    Frame(padBits);
    for (Projectile& p : state.ProjectilePool) p.kind = ProjectileKind::kFree;
  }
  void QuietFrames(int count) {
    for (int i = 0; i < count; ++i) QuietFrame();
  }

  // A game under way, the field held by one idle enemy in slot 0, the next
  // wave 299 frames away.
  void Holding() {
    Playing();
    state.EnemyPool[0] = kIdle;
  }

  // The slots of the enemies spawned in the frame just run, in slot order.
  std::vector<int> Newcomers() const {
    std::vector<int> slots;
    for (int slot = 0; slot < kEnemySlots; ++slot) {
      if (state.EnemyPool[slot].kind != 0 && state.EnemyPool[slot].age == 1) slots.push_back(slot);
    }
    return slots;
  }

  // The frame just run spawned this pattern into these slots, in table order.
  void ExpectWaveIn(int band, int pattern, const std::vector<int>& slots) {
    SCOPED_TRACE(Where(band, pattern));
    const WavePattern& p = WavePatternOf(band, pattern);
    ASSERT_EQ(p.count, static_cast<int>(slots.size()));
    for (std::size_t i = 0; i < slots.size(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i + 1) + " in slot " + std::to_string(slots[i]));
      ExpectArrived(state.EnemyPool[slots[i]], p.entries[i]);
    }
  }
  void ExpectWaveInFirstSlots(int band, int pattern) {
    std::vector<int> slots;
    for (int i = 0; i < WavePatternOf(band, pattern).count; ++i) slots.push_back(i);
    ExpectWaveIn(band, pattern, slots);
  }
};

class WaveArrival : public WaveFrames {};
class ProgressFrames : public WaveFrames {};

TEST_F(WaveArrival, TheFirstFrameOfPlayFillsSlotsZeroToTwoWithBandZeroPatternZero) {
  StartGame();
  EXPECT_EQ(state.progressTimer, 0);
  for (const Enemy& e : state.EnemyPool) ASSERT_EQ(e.kind, 0) << "nothing before play";
  NextWaveDraws(0);
  QuietFrame();
  const double ys[] = {120, 240, 360};
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const Enemy& e = state.EnemyPool[slot];
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.hp, 1);
    EXPECT_EQ(e.heading, 3.14159265);
    EXPECT_EQ(e.speed, 2);
    // One step left at 2 pixels per frame: the pass that moved it saw age 0.
    EXPECT_DOUBLE_EQ(e.x, 680 + 2 * std::cos(3.14159265));
    EXPECT_DOUBLE_EQ(e.y, ys[slot] + 2 * std::sin(3.14159265));
    EXPECT_NEAR(e.x, 678, 1e-9);
    EXPECT_NEAR(e.y, ys[slot], 1e-7);
    EXPECT_EQ(e.age, 1);
  }
  for (int slot = 3; slot < kEnemySlots; ++slot) EXPECT_EQ(state.EnemyPool[slot].kind, 0) << slot;
  EXPECT_EQ(state.progressTimer, 1);
}

TEST_F(WaveArrival, AGameStartedFurtherOnSpawnsThatBandInItsFirstFrameOfPlay) {
  const struct {
    std::uint32_t directions;
    int progress, band, pattern;
  } cases[] = {
      {0, 0, 0, 5},
      {kPadLeft, 1000, 1, 6},
      {kPadUp, 2000, 2, 7},
      {kPadRight, 3000, 3, 2},
      {kPadDown, 4000, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("progress " + std::to_string(c.progress));
    state.scene = Scene::kTitle;
    StartGame(c.directions);
    ASSERT_EQ(state.progress, c.progress);
    NextWaveDraws(c.pattern);
    QuietFrame();
    ExpectWaveInFirstSlots(c.band, c.pattern);
    for (int slot = WavePatternOf(c.band, c.pattern).count; slot < kEnemySlots; ++slot) {
      EXPECT_EQ(state.EnemyPool[slot].kind, 0) << slot;
    }
  }
}

TEST_F(WaveArrival, AWaveTakesTheFreeSlotsAroundLiveOnes) {
  Holding();
  for (Enemy& e : state.EnemyPool) e = Enemy{};
  const int live[] = {0, 1, 2, 5, 7};
  for (int slot : live) {
    state.EnemyPool[slot] = kIdle;
    state.EnemyPool[slot].y = 400 + slot;
    state.EnemyPool[slot].hp = 100 + slot;
  }
  state.progress = 2000;
  state.progressTimer = 0;
  NextWaveDraws(7);  // five enemies
  QuietFrame();

  ExpectWaveIn(2, 7, {3, 4, 6, 8, 9});
  for (int slot : live) {
    const Enemy& e = state.EnemyPool[slot];
    EXPECT_EQ(e.hp, 100 + slot) << "untouched, slot " << slot;
    EXPECT_EQ(e.y, 400 + slot);
    EXPECT_EQ(e.age, kIdle.age + 1);
  }
  for (int slot = 10; slot < kEnemySlots; ++slot) EXPECT_EQ(state.EnemyPool[slot].kind, 0) << slot;
}

TEST_F(WaveArrival, AWaveIntoAFullPoolLeavesOnlyItsLastEnemyInSlotZero) {
  Holding();
  for (int slot = 0; slot < kEnemySlots; ++slot) {
    state.EnemyPool[slot] = kIdle;
    state.EnemyPool[slot].y = 100 + 5 * slot;
    state.EnemyPool[slot].hp = 100 + slot;
  }
  const int score = state.score;
  state.progress = 0;
  state.progressTimer = 0;
  NextWaveDraws(0);  // three enemies
  QuietFrame();

  // Each of the three overwrote slot 0 in turn; the third stayed.
  ExpectArrived(state.EnemyPool[0], WavePatternOf(0, 0).entries[2]);
  EXPECT_NEAR(state.EnemyPool[0].y, 360, 1e-7);
  for (int slot = 1; slot < kEnemySlots; ++slot) {
    const Enemy& e = state.EnemyPool[slot];
    EXPECT_EQ(e.kind, 1) << slot;
    EXPECT_EQ(e.hp, 100 + slot);
    EXPECT_EQ(e.x, kIdle.x);
    EXPECT_EQ(e.y, 100 + 5 * slot);
    EXPECT_EQ(e.age, kIdle.age + 1);
  }
  // The enemy pushed out of slot 0 left nothing behind.
  for (const Coin& c : state.CoinPool) EXPECT_EQ(c.tier, 0);
  for (const Effect& e : state.EffectPool) EXPECT_EQ(e.kind, EffectKind::kNone);
  EXPECT_EQ(state.score, score);
}

TEST_F(ProgressFrames, WithoutAClearAWaveComesEvery300FramesAndEachPeriodAdds75) {
  StartGame();
  std::vector<int> waveFrames;
  int waves = 0;
  // From progress 0 the 14th period lifts progress to 1050: the 15th wave is
  // the first of band 1.
  for (int frame = 1; frame <= 14 * 300 + 1; ++frame) {
    const bool waveDue = frame % 300 == 1;
    if (waveDue) NextWaveDraws(waves % 8);
    QuietFrame();
    if (frame == 1) state.EnemyPool[63] = kIdle;  // the field is never clear

    const std::vector<int> fresh = Newcomers();
    if (!fresh.empty()) waveFrames.push_back(frame);
    if (waveDue) {
      ++waves;
      ExpectWaveIn(waves <= 14 ? 0 : 1, (waves - 1) % 8, fresh);
    }
    ASSERT_EQ(state.progressTimer, frame % 300) << "frame " << frame;
    ASSERT_EQ(state.progress, 75 * (frame / 300)) << "frame " << frame;
  }
  std::vector<int> expected;
  for (int n = 0; n < 15; ++n) expected.push_back(300 * n + 1);
  EXPECT_EQ(waveFrames, expected);
  EXPECT_EQ(state.progress, 1050);
}

TEST_F(ProgressFrames, ClearingTheFieldPaysAtOnceAndTheNextWaveFollows) {
  const struct {
    int timer, gain;
  } cases[] = {{3, 1}, {149, 37}, {299, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE("timer " + std::to_string(c.timer) + " before the frame");
    state.scene = Scene::kTitle;
    Holding();
    // The last enemy leaves over the right-hand bound in this frame's
    // behaviour pass and is culled before the progress step.
    state.EnemyPool[0] = Enemy{870, 300, 0, 20, 0, 1, 1, 1000};
    state.progress = 1000;
    state.progressTimer = c.timer;
    QuietFrame();
    ASSERT_EQ(state.EnemyPool[0].kind, 0) << "culled";
    EXPECT_EQ(state.progress, 1000 + c.gain) << "paid once";
    EXPECT_EQ(state.progressTimer, 0);

    NextWaveDraws(1);
    QuietFrame();
    ExpectWaveInFirstSlots(1, 1);
    EXPECT_EQ(state.progress, 1000 + c.gain);
    EXPECT_EQ(state.progressTimer, 1);
  }
}

TEST_F(ProgressFrames, ProgressStopsAt5000AndEveryWaveThenIsOfBandFive) {
  Holding();  // the timer is 1
  state.progress = 4990;
  QuietFrames(298);
  EXPECT_EQ(state.progressTimer, 299);
  EXPECT_EQ(state.progress, 4990);
  QuietFrame();
  EXPECT_EQ(state.progressTimer, 0);
  EXPECT_EQ(state.progress, 5000) << "not 5065";

  for (int pattern : {6, 0}) {
    NextWaveDraws(pattern);
    QuietFrame();
    ExpectWaveIn(5, pattern, Newcomers());
    QuietFrames(299);
    EXPECT_EQ(state.progressTimer, 0);
    EXPECT_EQ(state.progress, 5000);
  }
}

TEST_F(ProgressFrames, WhilePausedNothingCountsAndNoWaveComes) {
  Holding();
  QuietFrame(kPadX);
  ASSERT_EQ(state.paused, 1);
  const int idleAge = state.EnemyPool[0].age;

  // A frame of play would end the period here.
  state.progress = 1234;
  state.progressTimer = 299;
  state.flashPhase = 3;
  for (int frame = 0; frame < 20; ++frame) QuietFrame();
  EXPECT_EQ(state.progress, 1234);
  EXPECT_EQ(state.progressTimer, 299);
  EXPECT_EQ(state.flashPhase, 3);
  EXPECT_EQ(state.EnemyPool[0].age, idleAge) << "nor does an enemy age";

  // And here one would spawn a wave into the empty field.
  for (Enemy& e : state.EnemyPool) e.kind = 0;
  state.progressTimer = 0;
  for (int frame = 0; frame < 20; ++frame) QuietFrame();
  EXPECT_EQ(state.progress, 1234);
  EXPECT_EQ(state.progressTimer, 0);
  EXPECT_EQ(state.flashPhase, 3);
  for (const Enemy& e : state.EnemyPool) EXPECT_EQ(e.kind, 0);

  // The frame that resumes runs no play logic; the next one brings the wave.
  QuietFrame(kPadX);
  ASSERT_EQ(state.paused, 0);
  EXPECT_EQ(state.progressTimer, 0);
  EXPECT_EQ(state.flashPhase, 3);
  NextWaveDraws(2);
  QuietFrame();
  ExpectWaveInFirstSlots(1, 2);
  EXPECT_EQ(state.progressTimer, 1);
  EXPECT_EQ(state.flashPhase, 4);
}

TEST_F(ProgressFrames, TheFlashPhaseCyclesInPlayAndOnlyANewGameResetsIt) {
  state.flashPhase = 4;
  StartGame();
  EXPECT_EQ(state.flashPhase, 0) << "a new game";
  for (int frame = 1; frame <= 12; ++frame) {
    QuietFrame();
    EXPECT_EQ(state.flashPhase, frame % 5) << "frame " << frame;
  }

  // The last life lost: the phase goes on through the fall.
  state.lives = 0;
  state.ProjectilePool[0] = Projectile{state.playerX, state.playerY, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
  int phase = state.flashPhase;
  for (int frame = 0; frame < 200 && state.scene == Scene::kPlay; ++frame) {
    QuietFrame();
    if (state.scene == Scene::kPlay) {
      phase = (phase + 1) % 5;
      ASSERT_EQ(state.flashPhase, phase);
    }
  }
  ASSERT_EQ(state.scene, Scene::kGameOver);

  // The game-over screen neither advances nor resets it, nor does leaving it.
  state.flashPhase = 3;
  for (int frame = 0; frame < 7; ++frame) QuietFrame();
  EXPECT_EQ(state.flashPhase, 3);
  QuietFrame(kPadZ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  EXPECT_EQ(state.flashPhase, 3);

  StartGame();
  EXPECT_EQ(state.flashPhase, 0);
}

}  // namespace
