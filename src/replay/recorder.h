// Keeping every game: the seed and each frame's keys from start-up on, and
// when a game ends, that game written out as last.replay (and as best.replay
// when it also set the record). Outside the game's rules: the program and the
// simulator feed it what each frame read and what the frame did.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "replay/input_script.h"
#include "state/game_state.h"

// The pad bits the game reads, and so all a replay keeps of them.
inline constexpr std::uint32_t kReplayPadBits =
    kPadUp | kPadDown | kPadLeft | kPadRight | kPadZ | kPadX | kPadQ;

inline constexpr const char* kLastReplayName = "last.replay";
inline constexpr const char* kBestReplayName = "best.replay";

class ReplayRecorder {
 public:
  explicit ReplayRecorder(std::uint32_t seed) : seed_(seed) {}

  // Before each frame runs: what it will read.
  void AddFrame(const FrameInput& input);

  // The frame just added began a game.
  void MarkGameStart();

  // The frame just added ended the game (lost, or quit to the title), leaving
  // `state`: writes it as last.replay, and as best.replay too when its score
  // became the record. A replay that cannot be written is lost; play goes on.
  void EndGame(const GameState& state, bool newRecord);

 private:
  std::uint32_t seed_;
  InputScript script_;
  std::int64_t frames_ = 0;
  std::int64_t gameStart_ = -1;  // no game yet
};
