#include "enemies/progress.h"

#include <algorithm>

#include "enemies/enemy_pool.h"
#include "enemies/wave_table.h"
#include "platform/platform.h"

namespace {

constexpr int kFlashPhases = 5;
constexpr int kPeriodFrames = 300;
constexpr int kPeriodProgress = 75;
constexpr int kMaxProgress = 5000;

bool FieldIsEmpty(const GameState& state) {
  for (const Enemy& e : state.EnemyPool) {
    if (e.kind != 0) return false;
  }
  return true;
}

}  // namespace

int WaveBandOf(int progress) {
  if (progress < 1000) return 0;
  if (progress < 2000) return 1;
  if (progress < 3000) return 2;
  if (progress < 4000) return 3;
  if (progress < 5000) return 4;
  return 5;
}

void SpawnWave(GameState& state) {
  if (state.progressTimer != 0) return;
  const int band = WaveBandOf(state.progress);
  const WavePattern& pattern = WavePatternOf(band, RandomUpTo(kPatternsPerBand - 1));
  for (int i = 0; i < pattern.count; ++i) {
    const WaveEntry& e = pattern.entries[i];
    Enemy& slot = state.EnemyPool[FindFreeSlot(state.EnemyPool)];
    InitEnemy(slot, e.x, e.y, e.heading, e.speed, e.hp, KindNumber(e.kind));
  }
}

void UpdateProgress(GameState& state) {
  state.flashPhase = state.flashPhase == kFlashPhases - 1 ? 0 : state.flashPhase + 1;

  ++state.progressTimer;
  int progress = state.progress;
  // A cleared field pays what is left of the period's share now and starts
  // the next wave at once, so clearing fast brings waves sooner without
  // making progress grow faster than time does.
  if (FieldIsEmpty(state)) {
    progress += static_cast<int>(state.progressTimer / static_cast<double>(kPeriodFrames) *
                                 kPeriodProgress);
    state.progressTimer = 0;
  }
  if (state.progressTimer >= kPeriodFrames) {
    progress += kPeriodProgress;
    state.progressTimer = 0;
  }
  state.progress = std::min(progress, kMaxProgress);
}
