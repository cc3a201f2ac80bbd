#include "session/session.h"

#include <algorithm>
#include <cstdint>

#include "platform/program.h"
#include "replay/carried_title.h"

Session::Session() : state_(std::make_unique<GameState>()), assets_(std::make_unique<AssetTable>()) {}

Session::~Session() { Finish(); }

bool Session::Start(std::uint32_t seed, Maths maths, const std::function<void()>& beforeInit) {
  seed_ = seed;
  maths_ = maths;
  recorder_.reset();
  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  if (beforeInit) beforeInit();
  if (InitPlatform() == -1) return false;
  started_ = true;
  UseMaths(maths);
  StartUp(*state_, *assets_, seed);
  return true;
}

bool Session::StartReplay(const ReplayHeader& header, const std::function<void()>& beforeInit) {
  if (!Start(header.seed, MathsOfFormat(header.format), beforeInit)) return false;
  if (IsOneGameFormat(header.format)) PutTitle(header.title, *state_);
  return true;
}

void Session::SignReplays(const PlayerKey& key, std::uint64_t nonce, NonceClock clock) {
  key_ = key;
  nonce_ = nonce;
  nonceClock_ = std::move(clock);
}

bool Session::Begin(bool keepReplays) {
  if (keepReplays && key_) {
    recorder_.emplace(*key_, nonce_, maths_);
    // A one-game replay names the title it starts from, start-up's own here.
    recorder_->BeginAfresh(nonce_, TakeTitle(*state_));
  } else if (keepReplays) {
    recorder_.emplace(seed_, maths_);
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
  const Scene before = state_->scene;
  if (recorder_) recorder_->AddFrame(input);
  const bool goOn = RunFrame(*state_, *assets_, outcome);
  if (recorder_) recorder_->FrameRan(*state_);
  if (recorder_ && outcome.gameStarted) recorder_->MarkGameStart();
  if (recorder_ && (outcome.gameLost || outcome.gameQuit)) recorder_->EndGame(*state_, outcome.newRecord);
  // Back on the title from a game (quit, or the game-over screen left): the
  // next game's replay starts here.
  if (recorder_ && key_ && IsOneGameFormat(FormatFor(true, maths_)) && before != Scene::kTitle &&
      state_->scene == Scene::kTitle) {
    BeginAfresh();
  }
  return goOn;
}

void Session::BeginAfresh() {
  const std::uint64_t clock = nonceClock_ ? nonceClock_() : 0;
  nonce_ = nonce_ == UINT64_MAX ? clock : std::max(clock, nonce_ + 1);
  seed_ = DerivedSeed(key_->publicKey, nonce_);
  const CarriedTitle title = TakeTitle(*state_);
  // StartUp's own steps but the loading, which draws no random number and
  // leaves the same assets.
  SeedRandom(seed_);
  InitGameState(*state_);
  PutTitle(title, *state_);
  recorder_->BeginAfresh(nonce_, title);
}

void Session::Finish() {
  if (!started_) return;
  started_ = false;
  ShutdownPlatform();
  if (scripted_) EndScriptedInput();
  scripted_ = false;
}
