/*
 * Sets up a simulator run from a replay and compares that run with the replay's header.
 * ReplaySetup's result feeds RunSimulation, and FirstMismatch copies the result's counts, game
 * frames, score, hash and checkpoints into a ReplayRun for the global FirstMismatch to judge.
 */
#include "sim/replay_check.h"

#include "replay/replay_verdict.h"

namespace sim {

SimulationSetup ReplaySetup(const Replay& replay) {
  SimulationSetup setup;
  setup.seed = replay.header.seed;
  setup.maths = MathsOfFormat(replay.header.format);
  if (IsOneGameFormat(replay.header.format)) setup.title = replay.header.title;
  setup.script = replay.script;
  setup.frames = replay.script.Length();
  setup.keepReplays = false;
  // Hashes are taken only when the header has checkpoints to compare them with.
  setup.checkpoints = !replay.header.checkpoints.empty();
  return setup;
}

std::string FirstMismatch(const ReplayHeader& header, const SimulationResult& result) {
  if (!result.stateApplied) return "the run did not start: " + result.error;
  ReplayRun run;
  run.framesRun = result.framesRun;
  run.loopEnded = result.loopEnded;
  run.gameStarts = result.gameStarts;
  run.gameEnds = result.gameEnds;
  run.score = result.finalState->score;
  run.stateHash = StateHash(*result.finalState);
  run.checkpoints = result.checkpoints;
  return ::FirstMismatch(header, run);
}

}  // namespace sim
