// A replay as text: the simulator's input script for every frame from
// start-up to the end of one game, under a header of comment lines that says
// which game it is and how it ended. Being a script, a replay also runs as
// `corvanet-sim --seed SEED --input FILE`.
//
//   # corvanet replay 1
//   # game 1.03
//   # seed 1718270000
//   # first frame 212
//   # frames 5400
//   # score 12340
//   # state hash 0x89abcdef01234567
//   212 -
//   1 Z
//   ...
//
// Format 2 is signed: the header also names the player's public key and a
// nonce the seed is derived from, a checkpoint hash follows every 600 frames,
// and the last line is the signature over every byte before it:
//
//   # corvanet replay 2
//   # game 1.03
//   # key 64 hex digits (Ed25519 public key)
//   # nonce 1718270000
//   # seed 2930116381          (DerivedSeed(key, nonce))
//   # first frame 212
//   # frames 5400
//   # score 12340
//   # state hash 0x89abcdef01234567
//   # checkpoint 600 0x...     (one per 600 frames run, frames / 600 of them)
//   ...
//   212 -
//   ...
//   # signature 128 hex digits
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "replay/input_script.h"
#include "replay/signing.h"
#include "state/game_state.h"

// Bumped whenever a replay written before could be read differently.
// ReplayText writes format 1, SignedReplayText format 2; both are read.
inline constexpr int kReplayFormat = 1;
inline constexpr int kSignedReplayFormat = 2;

// A signed replay's state hash is kept after every this many frames.
inline constexpr std::int64_t kCheckpointFrames = 600;

struct ReplayHeader {
  std::string game;               // the game's version that recorded it
  std::uint32_t seed = 0;         // what StartUp was given
  std::int64_t firstFrame = 0;    // the frame whose Z on the title began the game (from 0)
  std::int64_t frames = 0;        // every frame from start-up to the one that ended the game
  int score = 0;                  // the score the game ended with
  std::uint64_t stateHash = 0;    // StateHash of the state after the last frame
  int format = kReplayFormat;     // as read; the writer chosen says what is written
  // Format 2 only.
  PublicKey key{};                // whose run it is; the signature is this key's
  std::uint64_t nonce = 0;        // seed == DerivedSeed(key, nonce)
  // StateHash after frames 600, 1200, ... (frames / 600 of them).
  std::vector<std::uint64_t> checkpoints;
};

struct Replay {
  ReplayHeader header;
  InputScript script;
};

// The version this build of the game writes into its replays.
const char* GameVersion();

// The fingerprint of a state: 64-bit FNV-1a over the simulator's --dump text
// of it, so anyone can check a replay's hash from the simulator's output.
std::uint64_t StateHash(const GameState& state);

// "0x" and sixteen hex digits.
std::string HashText(std::uint64_t hash);

// The whole file: header, then the script's runs one a line.
std::string ReplayText(const ReplayHeader& header, const InputScript& script);

// The whole file in format 2, signed with `key` (whose public half replaces
// header.key): header, checkpoints, the script's runs, the signature line.
std::string SignedReplayText(const ReplayHeader& header, const InputScript& script,
                             const PlayerKey& key);

// Reads a whole replay. `source` names it in error messages ("file:line: ...").
// The header must be the first lines exactly as ReplayText or SignedReplayText
// writes them, for this version of the game; a format-2 file must also carry
// the seed its key and nonce give, its checkpoints, and a signature by its key
// over everything before the last line. On failure returns false
// with a one-line message naming the line, and leaves `replay` untouched.
bool ParseReplay(std::string_view text, std::string_view source, Replay& replay, std::string& error);
