// Re-playing a replay's keys with the game's own code over the headless
// backend, as the simulator does, and reporting what the run did for
// FirstMismatch. One run per process at a time: the backend is global.
#pragma once

#include <cstdint>

#include "replay/replay_text.h"
#include "replay/replay_verdict.h"

// Runs the replay from start-up with its seed for its script's frames, but
// never more than `maxFrames`, and no further than the first checkpoint
// that differs from the header's; keeps no record and no replay. With
// `startProgress`, the game's progress right after the frame that started
// it (-1 if no game started): the start as the game itself ran it.
ReplayRun RunReplay(const Replay& replay, std::int64_t maxFrames, int* startProgress = nullptr);
