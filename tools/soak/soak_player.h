// A restless random player for long unattended games: what it holds changes
// every few frames, it charges for every band, pauses now and then (sometimes
// for a long while), quits some games, starts each game at the next starting
// band and leaves the game-over screen by itself.
#pragma once

#include <cstdint>

#include "state/game_state.h"
#include "replay/input_script.h"

namespace soak {

// A small, fully specified generator (splitmix64), so that a seed gives the
// same game on every standard library and any report can be replayed.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // 0..n-1 for n >= 1.
  int Below(int n);
  // True with probability 1 in n.
  bool OneIn(int n) { return Below(n) == 0; }

 private:
  std::uint64_t state_;
};

// The five starting bands and the directions that pick them at the Z press.
constexpr int kStartingBands = 5;
std::uint32_t BandDirections(int band);

class Player {
 public:
  explicit Player(std::uint64_t seed) : dice_(seed) {}

  // What to hold during the next frame, given the state the last one left.
  FrameInput Next(const GameState& state);

  // The band the next game started from the title will begin at.
  int NextBand() const { return band_; }

 private:
  FrameInput OnTitle();
  FrameInput InPlay(const GameState& state);
  FrameInput WhilePaused();
  FrameInput OnGameOver();

  Dice dice_;
  int band_ = 0;
  bool zHeld_ = false;
  int zLeft_ = 0;  // frames until Z changes
  std::uint32_t directions_ = 0;
  int directionsLeft_ = 0;
  int pauseLeft_ = 0;  // frames still to wait before leaving a pause
  bool xLast_ = false;
};

}  // namespace soak
