/*
 * Compares a re-play with a replay's header in a fixed order and returns the first difference as
 * one line, or an empty string when all agree. Each check relies on the ones before it having
 * passed.
 */
#include "replay/replay_verdict.h"

#include <algorithm>

std::string FirstMismatch(const ReplayHeader& header, const ReplayRun& run) {
  using std::to_string;
  // A signed replay says where it first went its own way, long before its end.
  const std::size_t shared = std::min(header.checkpoints.size(), run.checkpoints.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (header.checkpoints[i] != run.checkpoints[i]) {
      return "checkpoint " + to_string(i + 1) + " (frame " +
             to_string(static_cast<std::int64_t>(i + 1) * kCheckpointFrames) +
             "): the state hashes to " + HashText(run.checkpoints[i]) + ", the header says " +
             HashText(header.checkpoints[i]);
    }
  }
  const std::int64_t length = run.framesRun;
  // Checked before the frame count, so an early Escape or closed window is named as the reason the
  // count is short.
  if (run.loopEnded && length > 0 && length < header.frames) {
    return "frame " + to_string(length - 1) +
           ": the loop ended here (Escape or a closed window) before the game's end";
  }
  if (length != header.frames) {
    return "frames: the keys run " + to_string(length) + " frames, the header says " +
           to_string(header.frames);
  }
  if (length == 0) return "frames: the replay runs no frames";
  const std::int64_t last = length - 1;
  // lower_bound expects gameEnds ascending and finds the first end at or after firstFrame. With
  // firstFrame 212, frames 5400 and ends {100, 5399}, the check passes; ends {100, 3000, 5399}
  // report frame 3000.
  const auto end = std::lower_bound(run.gameEnds.begin(), run.gameEnds.end(), header.firstFrame);
  if (end == run.gameEnds.end()) {
    return "frame " + to_string(last) + ": the game has not ended by the replay's last frame";
  }
  if (*end != last) {
    return "frame " + to_string(*end) + ": the game ended here, the replay's last frame is " +
           to_string(last);
  }
  std::int64_t began = -1;
  // began keeps the last start in the list at or before the last frame. It stays -1 when there is
  // none, which then fails the comparison.
  for (const std::int64_t start : run.gameStarts) {
    if (start <= last) began = start;
  }
  if (began != header.firstFrame) {
    return "first frame: the game began at frame " + to_string(began) + ", the header says " +
           to_string(header.firstFrame);
  }
  if (run.score != header.score) {
    return "score: the game ended with " + to_string(run.score) + ", the header says " +
           to_string(header.score);
  }
  if (run.stateHash != header.stateHash) {
    return "state hash: the final state hashes to " + HashText(run.stateHash) + ", the header says " +
           HashText(header.stateHash);
  }
  return {};
}
