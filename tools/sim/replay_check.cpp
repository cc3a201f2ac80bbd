#include "sim/replay_check.h"

#include <algorithm>
#include <cstdint>

namespace sim {

SimulationSetup ReplaySetup(const Replay& replay) {
  SimulationSetup setup;
  setup.seed = replay.header.seed;
  setup.script = replay.script;
  setup.frames = replay.script.Length();
  setup.keepReplays = false;
  return setup;
}

std::string FirstMismatch(const ReplayHeader& header, const SimulationResult& result) {
  using std::to_string;
  const std::int64_t length = result.framesRun;
  if (!result.stateApplied) return "the run did not start: " + result.error;
  if (result.loopEnded && length > 0 && length < header.frames) {
    return "frame " + to_string(length - 1) +
           ": the loop ended here (Escape or a closed window) before the game's end";
  }
  if (length != header.frames) {
    return "frames: the keys run " + to_string(length) + " frames, the header says " +
           to_string(header.frames);
  }
  if (length == 0) return "frames: the replay runs no frames";
  const std::int64_t last = length - 1;
  const auto end = std::lower_bound(result.gameEnds.begin(), result.gameEnds.end(), header.firstFrame);
  if (end == result.gameEnds.end()) {
    return "frame " + to_string(last) + ": the game has not ended by the replay's last frame";
  }
  if (*end != last) {
    return "frame " + to_string(*end) + ": the game ended here, the replay's last frame is " +
           to_string(last);
  }
  std::int64_t began = -1;
  for (const std::int64_t start : result.gameStarts) {
    if (start <= last) began = start;
  }
  if (began != header.firstFrame) {
    return "first frame: the game began at frame " + to_string(began) + ", the header says " +
           to_string(header.firstFrame);
  }
  if (result.finalState->score != header.score) {
    return "score: the game ended with " + to_string(result.finalState->score) +
           ", the header says " + to_string(header.score);
  }
  const std::uint64_t hash = StateHash(*result.finalState);
  if (hash != header.stateHash) {
    return "state hash: the final state hashes to " + HashText(hash) + ", the header says " +
           HashText(header.stateHash);
  }
  return {};
}

}  // namespace sim
