#include "board/replay_run.h"

#include <algorithm>
#include <memory>

#include "session/session.h"
#include "platform/headless/headless.h"
#include "replay/replay_file.h"
#include "storage/record_file.h"

ReplayRun RunReplay(const Replay& replay, std::int64_t maxFrames, int* startProgress) {
  ReplayRun run;
  if (startProgress != nullptr) *startProgress = -1;
  // A checked run is nobody's game: it leaves nothing on disk.
  SetRecordFolder(nullptr);
  SetReplayFolder(nullptr);
  // Started as every entry point starts the game; the headless backend always
  // opens, and keeps no calls: a run of hours would otherwise hold them all.
  headless::Reset();
  Session session;
  session.StartReplay(replay.header);
  headless::RecordNothing();
  if (!session.Begin(/*keepReplays=*/false)) {
    run.loopEnded = true;
  } else {
    ScriptCursor cursor(replay.script);
    const std::int64_t frames = std::min(replay.script.Length(), maxFrames);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
      FrameOutcome outcome;
      const bool goOn = session.ScriptedFrame(cursor.Next(), outcome);
      if (outcome.gameStarted) {
        if (run.gameStarts.empty() && startProgress != nullptr) *startProgress = session.State().progress;
        run.gameStarts.push_back(frame);
      }
      if (outcome.gameLost || outcome.gameQuit) run.gameEnds.push_back(frame);
      ++run.framesRun;
      if ((frame + 1) % kCheckpointFrames == 0) {
        run.checkpoints.push_back(StateHash(session.State()));
        // A false run costs what proves it false: the first checkpoint that
        // differs is the verdict, whatever follows it.
        const std::size_t at = run.checkpoints.size() - 1;
        if (at < replay.header.checkpoints.size() && run.checkpoints[at] != replay.header.checkpoints[at]) break;
      }
      if (!goOn) {
        run.loopEnded = true;
        break;
      }
    }
  }
  session.Finish();
  run.score = session.State().score;
  run.stateHash = StateHash(session.State());
  return run;
}
