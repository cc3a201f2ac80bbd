/*
 * Records a game's input as run-length runs and writes it as a replay when the game ends. Each
 * frame's input goes to AddFrame and its state to FrameRan, which, with a key, hashes the state
 * every kCheckpointFrames frames. MarkGameStart notes where the game began; EndGame acts only
 * after such a mark, then signs the text when there is a key, writes the files and keeps the text.
 */
#include "replay/recorder.h"

#include <string>
#include <utility>

#include "replay/replay_file.h"
#include "replay/replay_text.h"

ReplayRecorder::ReplayRecorder(std::uint32_t seed, Maths maths) : seed_(seed), format_(FormatFor(false, maths)) {}

ReplayRecorder::ReplayRecorder(const PlayerKey& key, std::uint64_t nonce, Maths maths)
    : seed_(DerivedSeed(key.publicKey, nonce)), format_(FormatFor(true, maths)), key_(key), nonce_(nonce) {}

// Dereferences key_, so only for a recorder made with a key; it empties the runs, counts and
// checkpoints so the replay holds this game alone.
void ReplayRecorder::BeginAfresh(std::uint64_t nonce, const CarriedTitle& title) {
  nonce_ = nonce;
  seed_ = DerivedSeed(key_->publicKey, nonce);
  title_ = title;
  script_.runs.clear();
  frames_ = 0;
  gameStart_ = -1;
  checkpoints_.clear();
}

void ReplayRecorder::FrameRan(const GameState& state) {
  if (key_ && frames_ % kCheckpointFrames == 0) checkpoints_.push_back(StateHash(state));
}

void ReplayRecorder::AddFrame(const FrameInput& input) {
  FrameInput kept = input;
  // Bits outside kReplayPadBits are dropped before the comparison, so an input differing only in
  // them extends the current run.
  kept.padBits &= kReplayPadBits;
  if (!script_.runs.empty() && script_.runs.back().input == kept) {
    ++script_.runs.back().count;
  } else {
    script_.runs.push_back({1, kept});
  }
  ++frames_;
}

// frames_ - 1: the frame most recently added is taken as the game's first.
void ReplayRecorder::MarkGameStart() { gameStart_ = frames_ - 1; }

void ReplayRecorder::EndGame(const GameState& state, bool newRecord) {
  if (gameStart_ < 0) return;
  // The frame that ends the game may be a checkpoint's own.
  if (key_ && frames_ % kCheckpointFrames == 0 &&
      checkpoints_.size() < static_cast<std::size_t>(frames_ / kCheckpointFrames)) {
    checkpoints_.push_back(StateHash(state));
  }
  ReplayHeader header;
  header.format = format_;
  header.title = title_;
  header.game = GameVersion();
  header.seed = seed_;
  header.firstFrame = gameStart_;
  header.frames = frames_;
  header.score = state.score;
  header.stateHash = StateHash(state);
  std::string text;
  if (key_) {
    header.nonce = nonce_;
    // Exactly the checkpoints of the frames the replay keeps.
    header.checkpoints.assign(checkpoints_.begin(),
                              checkpoints_.begin() + static_cast<std::ptrdiff_t>(frames_ / kCheckpointFrames));
    text = SignedReplayText(header, script_, *key_);
  } else {
    text = ReplayText(header, script_);
  }
  // The best first: if only one of the two can be written, it is the one
  // that cannot be had again.
  if (newRecord) WriteReplayFile(kBestReplayName, text);
  WriteReplayFile(kLastReplayName, text);
  lastGame_ = std::move(text);
  gameStart_ = -1;
}
