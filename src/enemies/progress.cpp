#include "enemies/progress.h"

namespace {

constexpr int kFlashPhases = 5;

}  // namespace

void UpdateProgress(GameState& state) {
  ++state.flashPhase;
  // ">=" so that a phase loaded from outside the range rejoins it at once.
  if (state.flashPhase >= kFlashPhases) state.flashPhase = 0;
}
