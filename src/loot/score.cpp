#include "loot/score.h"

#include <limits>

#include "loot/effects.h"
#include "platform/platform.h"

namespace {

constexpr int kThresholdStep = 10000;

// Long play reaches the top of int: the score, and with it the thresholds,
// stop there rather than wrap round to a negative value. Every addend is
// positive.
int SaturatingAdd(int a, int b) {
  if (a > std::numeric_limits<int>::max() - b) return std::numeric_limits<int>::max();
  return a + b;
}

// The step to the next threshold. A game's own count stays below 700 (by
// then the threshold has reached the top of int), but the step stays within
// int for any count.
int ThresholdStep(int extendCount) {
  const long long step = (static_cast<long long>(extendCount) + 2) * kThresholdStep;
  if (step > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(step);
}

}  // namespace

void AddScore(GameState& state, int points) { state.score = SaturatingAdd(state.score, points); }

void CheckExtend(GameState& state, const AssetTable& assets) {
  // Strictly beyond: a score of exactly 10,000 buys nothing yet.
  if (state.score <= state.nextExtendScore) return;
  state.lives = SaturatingAdd(state.lives, 1);
  SpawnEffect(state, 0, 0, EffectKind::kExtendMarker);
  // Each step is 10,000 more than the last: 10,000, 30,000, 60,000, 100,000 ...
  state.nextExtendScore = SaturatingAdd(state.nextExtendScore, ThresholdStep(state.extendCount));
  state.extendCount = SaturatingAdd(state.extendCount, 1);
  PlayEffect(assets.extendSound);
}
