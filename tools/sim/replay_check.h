// Checking a replay: its run through the simulator against what its header
// claims, so that anyone can confirm a score without trusting its player.
#pragma once

#include <string>

#include "replay/replay_text.h"
#include "sim/simulation.h"

namespace sim {

// How a replay's run is set up: its seed, its keys, exactly its frames, and
// no replays written by the run itself.
SimulationSetup ReplaySetup(const Replay& replay);

// The first way the run of ReplaySetup(replay) differs from the header, as
// FirstMismatch in replay/replay_verdict.h judges it. Empty when everything
// matches.
std::string FirstMismatch(const ReplayHeader& header, const SimulationResult& result);

}  // namespace sim
