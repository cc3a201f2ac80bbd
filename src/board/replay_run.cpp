#include "board/replay_run.h"

#include <algorithm>
#include <memory>
#include <string>

#include "session/session.h"
#include "platform/headless/headless.h"
#include "replay/replay_file.h"
#include "storage/record_file.h"

namespace {

// 64-bit FNV-1a, a value's text at a time: the fingerprint's parts in a
// fixed form, so the same game gives the same bits on every machine.
void Mix(std::uint64_t& hash, const std::string& text) {
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
}

}  // namespace

ReplayRun RunReplay(const Replay& replay, std::int64_t maxFrames, GameFacts* facts) {
  ReplayRun run;
  GameFacts learnt;
  std::uint64_t fingerprint = 0xcbf29ce484222325ull;
  Mix(fingerprint, "seed " + std::to_string(replay.header.seed) + "\n");
  const std::int64_t first = replay.header.firstFrame;
  const std::int64_t last = replay.header.frames - 1;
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
        if (run.gameStarts.empty()) learnt.start = session.State().progress;
        run.gameStarts.push_back(frame);
      }
      // The game's own frames, counted from its first.
      if (frame >= first && (frame - first + 1) % kCheckpointFrames == 0) {
        Mix(fingerprint, HashText(PlayHash(session.State())) + "\n");
      }
      if (frame == last) {
        Mix(fingerprint, "end " + std::to_string(last - first + 1) + " " + std::to_string(session.State().score) + " " +
                             HashText(PlayHash(session.State())) + "\n");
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
  learnt.fingerprint = fingerprint;
  if (facts != nullptr) *facts = learnt;
  return run;
}
