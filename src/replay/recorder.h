// Keeping every game: the seed and each frame's keys from start-up on, and
// when a game ends, that game written out as last.replay (and as best.replay
// when it also set the record). Outside the game's rules: the program and the
// simulator feed it what each frame read and what the frame did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "replay/carried_title.h"
#include "replay/input_script.h"
#include "replay/signing.h"
#include "state/game_state.h"
#include "state/maths.h"

// The pad bits the game reads, and so all a replay keeps of them.
inline constexpr std::uint32_t kReplayPadBits =
    kPadUp | kPadDown | kPadLeft | kPadRight | kPadZ | kPadX | kPadQ;

inline constexpr const char* kLastReplayName = "last.replay";
inline constexpr const char* kBestReplayName = "best.replay";

class ReplayRecorder {
 public:
  // Unsigned replays (format 1 or 3, by `maths`) of a run started with `seed`.
  ReplayRecorder(std::uint32_t seed, Maths maths);
  // Signed replays for `key` (format 2 or 4, by `maths`): the session's seed
  // must be DerivedSeed(key.publicKey, nonce).
  ReplayRecorder(const PlayerKey& key, std::uint64_t nonce, Maths maths);

  // Format 4: the run began afresh after the frame just added: start-up
  // with `nonce`'s seed and `title` carried over. The frames kept so far are
  // dropped; the next game's replay holds only what follows.
  void BeginAfresh(std::uint64_t nonce, const CarriedTitle& title);

  // Before each frame runs: what it will read.
  void AddFrame(const FrameInput& input);

  // The frame just added began a game.
  void MarkGameStart();

  // After each frame has run, with the state it left: a signed replay keeps
  // the state's hash every 600 frames. Nothing for an unsigned one.
  void FrameRan(const GameState& state);

  // The frame just added ended the game (lost, or quit to the title), leaving
  // `state`: writes it as last.replay, and as best.replay too when its score
  // became the record. A replay that cannot be written is lost; play goes on.
  void EndGame(const GameState& state, bool newRecord);

  // The text of the game EndGame last wrote out (whether or not it could be
  // written), signed when the recorder signs; empty before the first.
  const std::string& LastGame() const { return lastGame_; }

 private:
  std::uint32_t seed_;
  int format_;
  CarriedTitle title_;
  InputScript script_;
  std::int64_t frames_ = 0;
  std::int64_t gameStart_ = -1;  // no game yet
  std::optional<PlayerKey> key_;  // signing: format 2 or 4
  std::uint64_t nonce_ = 0;
  std::vector<std::uint64_t> checkpoints_;
  std::string lastGame_;
};
