// Re-playing a replay's keys with the game's own code over the headless
// backend, as the simulator does, and reporting what the run did for
// FirstMismatch. One run per process at a time: the backend is global.
#pragma once

#include <cstdint>

#include "replay/replay_text.h"
#include "replay/replay_verdict.h"

// Runs the replay from start-up with its seed for its script's frames, but
// never more than `maxFrames`, and no further than the first checkpoint
// that differs from the header's; keeps no record and no replay.
ReplayRun RunReplay(const Replay& replay, std::int64_t maxFrames);
