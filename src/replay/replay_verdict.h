// Judging a replay: what a re-play of its keys did, against what its header
// claims. The simulator's --verify and the score board's verifier both ask
// this, so a run passes or fails for the same reason everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_text.h"

// What re-playing a replay's keys from start-up with its seed did.
struct ReplayRun {
  std::int64_t framesRun = 0;
  bool loopEnded = false;  // Escape or a closed window ended it early
  // The frames (from 0) in which a game began, and in which one ended.
  std::vector<std::int64_t> gameStarts;
  std::vector<std::int64_t> gameEnds;
  int score = 0;                 // of the final state
  std::uint64_t stateHash = 0;   // StateHash of the final state
  // StateHash after frames 600, 1200, ... of the run.
  std::vector<std::uint64_t> checkpoints;
};

// The first way `run` differs from `header`, in the order a reader would
// check them: the first checkpoint that differs (signed formats), the frame count,
// the loop ending early, the game's end at the last frame and not before,
// its first frame, the score, the final state's hash. Empty when everything
// matches. One line, starting with what differs ("checkpoint 3 (frame
// 1800): ...", "score: ...", "frame 2909: ...").
std::string FirstMismatch(const ReplayHeader& header, const ReplayRun& run);
