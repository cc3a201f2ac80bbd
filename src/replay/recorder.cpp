#include "replay/recorder.h"

#include <string>

#include "replay/replay_file.h"
#include "replay/replay_text.h"

void ReplayRecorder::AddFrame(const FrameInput& input) {
  FrameInput kept = input;
  kept.padBits &= kReplayPadBits;
  if (!script_.runs.empty() && script_.runs.back().input == kept) {
    ++script_.runs.back().count;
  } else {
    script_.runs.push_back({1, kept});
  }
  ++frames_;
}

void ReplayRecorder::MarkGameStart() { gameStart_ = frames_ - 1; }

void ReplayRecorder::EndGame(const GameState& state, bool newRecord) {
  if (gameStart_ < 0) return;
  ReplayHeader header;
  header.game = GameVersion();
  header.seed = seed_;
  header.firstFrame = gameStart_;
  header.frames = frames_;
  header.score = state.score;
  header.stateHash = StateHash(state);
  const std::string text = ReplayText(header, script_);
  // The best first: if only one of the two can be written, it is the one
  // that cannot be had again.
  if (newRecord) WriteReplayFile(kBestReplayName, text);
  WriteReplayFile(kLastReplayName, text);
  gameStart_ = -1;
}
