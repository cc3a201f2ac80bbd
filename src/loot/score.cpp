#include "loot/score.h"

#include <limits>

#include "loot/effects.h"
#include "platform/platform.h"

namespace {

constexpr int kThresholdStep = 10000;

// Saturating both ways, so no score can wrap round to a negative one, and no
// threshold or count loaded from outside (the simulator takes any int) can
// wrap either.
int SaturatingAdd(int a, int b) {
  if (b > 0 && a > std::numeric_limits<int>::max() - b) return std::numeric_limits<int>::max();
  if (b < 0 && a < std::numeric_limits<int>::min() - b) return std::numeric_limits<int>::min();
  return a + b;
}

// The step to the next threshold. A game's own count stays below 700 (by
// then the threshold has reached the top of int); a loaded one may not.
int ThresholdStep(int extendCount) {
  const long long step = (static_cast<long long>(extendCount) + 2) * kThresholdStep;
  if (step > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (step < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(step);
}

}  // namespace

void AddScore(GameState& state, int points) { state.score = SaturatingAdd(state.score, points); }

void CheckExtend(GameState& state, const AssetTable& assets) {
  // Strictly beyond: a score of exactly 10,000 buys nothing yet.
  if (state.score <= state.nextExtendScore) return;
  state.lives = SaturatingAdd(state.lives, 1);
  SpawnEffect(state, 0, 0, ExtendMarker);
  // Each step is 10,000 more than the last: 10,000, 30,000, 60,000, 100,000 ...
  state.nextExtendScore = SaturatingAdd(state.nextExtendScore, ThresholdStep(state.extendCount));
  state.extendCount = SaturatingAdd(state.extendCount, 1);
  PlayEffect(assets.extendSound);
}
