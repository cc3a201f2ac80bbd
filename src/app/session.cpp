#include "app/session.h"

#include "platform/program.h"

Session::Session() : state_(std::make_unique<GameState>()), assets_(std::make_unique<AssetTable>()) {}

Session::~Session() { Finish(); }

bool Session::Start(std::uint32_t seed, const std::function<void()>& beforeInit) {
  seed_ = seed;
  recorder_.reset();
  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  if (beforeInit) beforeInit();
  if (InitPlatform() == -1) return false;
  started_ = true;
  StartUp(*state_, *assets_, seed);
  return true;
}

void Session::SignReplays(const PlayerKey& key, std::uint64_t nonce) {
  key_ = key;
  nonce_ = nonce;
}

bool Session::Begin(bool keepReplays) {
  if (keepReplays && key_) {
    recorder_.emplace(*key_, nonce_);
  } else if (keepReplays) {
    recorder_.emplace(seed_);
  }
  return PumpMessages() == 0;
}

bool Session::PlayFrame(std::uint32_t padBits, FrameOutcome& outcome) {
  // The frame reads exactly the keys recorded for it: held for the game's own
  // reading. Escape is the game's own to read (a tap counts once): it ends the
  // run before its frame, and a game it cuts short is not kept, so no kept
  // frame holds it.
  HoldPadBits(padBits);
  FrameInput input;
  input.padBits = padBits;
  const bool goOn = RunAndKeep(input, outcome);
  ReleasePadBits();
  return goOn;
}

bool Session::ScriptedFrame(const FrameInput& input, FrameOutcome& outcome) {
  scripted_ = true;
  ScriptFrameInput(input.padBits, input.escapeDown, input.closeWindow);
  return RunAndKeep(input, outcome);
}

bool Session::RunAndKeep(const FrameInput& input, FrameOutcome& outcome) {
  if (recorder_) recorder_->AddFrame(input);
  const bool goOn = RunFrame(*state_, *assets_, outcome);
  if (recorder_) recorder_->FrameRan(*state_);
  if (recorder_ && outcome.gameStarted) recorder_->MarkGameStart();
  if (recorder_ && (outcome.gameLost || outcome.gameQuit)) recorder_->EndGame(*state_, outcome.newRecord);
  return goOn;
}

void Session::Finish() {
  if (!started_) return;
  started_ = false;
  ShutdownPlatform();
  if (scripted_) EndScriptedInput();
  scripted_ = false;
}
