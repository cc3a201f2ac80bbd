// One run of the game, started and stepped the same way by every entry point:
// the desktop program, the page (played and scripted) and the simulator. The
// caller chooses the seed, where a frame's input comes from and whether games
// are kept as replays; the order of start-up and what follows each frame live
// here alone.
//
// Start-up: SetWindowedMode(true), SetWindowCaption, the caller's own window
// settings, InitPlatform, StartUp with the seed; then (after any change the
// caller makes to the state) Begin's one PumpMessages before the first frame.
// The backend is one per process, so one Session runs at a time.
//
// Here too a run's maths is chosen (state/maths.h), and with a key, a game
// gets a start-up of its own: after each frame that brings a game back to
// the title, the run begins afresh from a new nonce, carrying over only what
// the title shows (replay/carried_title.h), so each signed replay holds one
// game and proves it alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "replay/input_script.h"
#include "replay/recorder.h"
#include "replay/replay_text.h"
#include "replay/signing.h"
#include "shell/run_frame.h"
#include "state/asset_table.h"
#include "state/game_state.h"
#include "state/maths.h"

class Session {
 public:
  // Takes the state and the asset table, too large for the stack; touches no platform.
  Session();
  // Finish, if not called yet.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Window mode and caption, then `beforeInit` (the player's settings, which
  // may change both), InitPlatform, the maths and StartUp. False when the
  // platform could not start: nothing else may run but Finish. May run again
  // after Finish.
  bool Start(std::uint32_t seed, Maths maths, const std::function<void()>& beforeInit = {});
  // Start for re-playing `header`'s run: its seed, the maths of its format,
  // and a one-game replay's title fields written over the start-up state.
  bool StartReplay(const ReplayHeader& header, const std::function<void()>& beforeInit = {});

  GameState& State() { return *state_; }
  const AssetTable& Assets() const { return *assets_; }

  // Where a nonce for a game's fresh start comes from: the caller's clock
  // (any count that grows; the session takes one past the last nonce when
  // the clock has not moved on).
  using NonceClock = std::function<std::uint64_t()>;

  // Before Begin: the replays kept are signed by `key`. The seed given to
  // Start must be DerivedSeed(key.publicKey, nonce). With the game's maths
  // each game then gets its own start-up, from a nonce `clock` gives.
  void SignReplays(const PlayerKey& key, std::uint64_t nonce, NonceClock clock);

  // The nonce and seed the run stands on now: Start's, or those of the last
  // fresh start.
  std::uint64_t Nonce() const { return nonce_; }
  std::uint32_t Seed() const { return seed_; }

  // The PumpMessages before the first frame. From here on, with `keepReplays`,
  // each frame's input is recorded and each game that ends is written out as
  // a replay. False when the window is already closed: no frame may run.
  bool Begin(bool keepReplays);

  // One frame reading `padBits` in place of the devices' (held for the
  // frame, then released); Escape and the window are the devices'. False when
  // the loop ends here. `outcome` tells what the frame did to the game.
  bool PlayFrame(std::uint32_t padBits, FrameOutcome& outcome);
  // One frame answering every input from `input` (ScriptFrameInput); the
  // script stays in force until Finish.
  bool ScriptedFrame(const FrameInput& input, FrameOutcome& outcome);

  // After a frame whose outcome ended a game, that game's replay text as it
  // was kept (signed with SignReplays); nullptr when no replays are kept.
  const std::string* EndedGame() const { return recorder_ ? &recorder_->LastGame() : nullptr; }

  // ShutdownPlatform once, then the devices are read again.
  void Finish();

 private:
  bool RunAndKeep(const FrameInput& input, FrameOutcome& outcome);
  // A signed game's own start-up, as StartUp would give it, the title's fields kept.
  void BeginAfresh();

  std::unique_ptr<GameState> state_;
  std::unique_ptr<AssetTable> assets_;
  std::uint32_t seed_ = 0;
  Maths maths_ = Maths::kGame;
  NonceClock nonceClock_;
  std::optional<ReplayRecorder> recorder_;
  std::optional<PlayerKey> key_;
  std::uint64_t nonce_ = 0;
  bool started_ = false;
  bool scripted_ = false;
};
