#include "state/game_state.h"

#include <cstring>

void InitGameState(GameState& state) {
  // The fields a new game sets, and the pools, hold nothing meaningful before
  // the first game; zero is what the motion step then moves harmlessly.
  std::memset(&state, 0, sizeof state);
  state.scene = Scene::kTitle;
  for (int i = 0; i < kClouds; ++i) {
    state.cloudUpperX[i] = 72 * i;
    state.cloudLowerX[i] = 72 * i;
  }
}
