#include "loot/score.h"

#include <limits>

#include "loot/effects.h"
#include "platform/platform.h"

namespace {

constexpr int kThresholdStep = 10000;

// Saturating, so no score can wrap round to a negative one.
int SaturatingAdd(int a, int b) {
  if (b > 0 && a > std::numeric_limits<int>::max() - b) return std::numeric_limits<int>::max();
  return a + b;
}

}  // namespace

void AddScore(GameState& state, int points) { state.score = SaturatingAdd(state.score, points); }

void CheckExtend(GameState& state, const AssetTable& assets) {
  // Strictly beyond: a score of exactly 10,000 buys nothing yet.
  if (state.score <= state.nextExtendScore) return;
  ++state.lives;
  SpawnEffect(state, 0, 0, ExtendMarker);
  // Each step is 10,000 more than the last: 10,000, 30,000, 60,000, 100,000 ...
  state.nextExtendScore =
      SaturatingAdd(state.nextExtendScore, (state.extendCount + 2) * kThresholdStep);
  ++state.extendCount;
  PlayEffect(assets.extendSound);
}
