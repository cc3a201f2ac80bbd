#include "board/replay_run.h"

#include <algorithm>
#include <memory>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "replay/replay_file.h"
#include "shell/run_frame.h"
#include "storage/record_file.h"

ReplayRun RunReplay(const Replay& replay, std::int64_t maxFrames) {
  ReplayRun run;
  // A checked run is nobody's game: it leaves nothing on disk.
  SetRecordFolder(nullptr);
  SetReplayFolder(nullptr);
  auto state = std::make_unique<GameState>();
  auto assets = std::make_unique<AssetTable>();
  headless::Reset();
  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  InitPlatform();
  StartUp(*state, *assets, replay.header.seed);
  headless::RecordNothing();
  if (PumpMessages() != 0) {
    run.loopEnded = true;
  } else {
    ScriptCursor cursor(replay.script);
    const std::int64_t frames = std::min(replay.script.Length(), maxFrames);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
      const FrameInput input = cursor.Next();
      headless::SetPadBits(input.padBits);
      headless::SetEscapeDown(input.escapeDown);
      if (input.closeWindow) headless::SetWindowClosed(true);
      FrameOutcome outcome;
      const bool goOn = RunFrame(*state, *assets, outcome);
      if (outcome.gameStarted) run.gameStarts.push_back(frame);
      if (outcome.gameLost || outcome.gameQuit) run.gameEnds.push_back(frame);
      if ((frame + 1) % kCheckpointFrames == 0) run.checkpoints.push_back(StateHash(*state));
      ++run.framesRun;
      if (!goOn) {
        run.loopEnded = true;
        break;
      }
    }
  }
  ShutdownPlatform();
  run.score = state->score;
  run.stateHash = StateHash(*state);
  return run;
}
