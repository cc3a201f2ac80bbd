// Re-playing a replay's keys with the game's own code over the headless
// backend, as the simulator does, and reporting what the run did for
// FirstMismatch. One run per process at a time: the backend is global.
#pragma once

#include <cstdint>

#include "replay/replay_text.h"
#include "replay/replay_verdict.h"

// What the board keeps of the game itself, learnt while re-playing it.
struct GameFacts {
  // The game's progress right after the frame that started it (-1 if no
  // game started): the start as the game itself ran it.
  int start = -1;
  // The game alone, whatever came before or around it: the seed, then
  // PlayHash every 600 frames counted from the header's first frame, and at
  // the header's last frame with the game's length and score, hashed
  // together. Two runs with one fingerprint are one game played twice,
  // however each was framed, keyed or signed.
  std::uint64_t fingerprint = 0;
};

// Runs the replay from start-up with its seed for its script's frames, but
// never more than `maxFrames`, and no further than the first checkpoint
// that differs from the header's; keeps no record and no replay. With
// `facts`, what it learnt of the game.
ReplayRun RunReplay(const Replay& replay, std::int64_t maxFrames, GameFacts* facts = nullptr);
