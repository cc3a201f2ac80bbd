// The waves: for each progress band 0..5, eight formations, each the enemies
// to spawn in order. Constant data, fixed when the program is built.
#pragma once

#include "enemies/kinds.h"
#include "state/game_state.h"

// One enemy to spawn: its first position, heading, speed, hit points and kind.
struct WaveEntry {
  double x, y;
  double heading;
  double speed;
  int hp;
  EnemyKind kind;
};

constexpr int kWaveBands = 6;
constexpr int kPatternsPerBand = 8;
constexpr int kMaxWaveEntries = 12;

// A formation, its entries in spawn order: that order decides the slots the
// enemies take, and so the order they act, are hit and are drawn in.
struct WavePattern {
  int count;
  WaveEntry entries[kMaxWaveEntries];
};

// Band 0..5 (progress / 1000), pattern 0..7.
const WavePattern& WavePatternOf(int band, int pattern);
