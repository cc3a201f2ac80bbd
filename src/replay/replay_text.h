// A replay as text: the simulator's input script for every frame from
// start-up to the end of one game, under a header of comment lines that says
// which game it is and how it ended. Being a script, a replay also runs as
// `corvanet-sim --seed SEED --input FILE` (with --maths libc for formats 1
// and 2; with --state and the title line's fields for format 4).
//
//   # corvanet replay 3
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
// Format 4 is signed: the header also names the player's public key and a
// nonce the seed is derived from, and the title's fields the game's fresh
// start-up was given (replay/carried_title.h); a checkpoint hash follows
// every 600 frames, and the last line is the signature over every byte
// before it. Format 2 is the same without the title line:
//
//   # corvanet replay 4
//   # game 1.03
//   # key 64 hex digits (Ed25519 public key)
//   # nonce 1718270000
//   # seed 2930116381          (DerivedSeed(key, nonce))
//   # title {"zWasHeld":1,...,"score":350}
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

#include "replay/carried_title.h"
#include "replay/input_script.h"
#include "replay/signing.h"
#include "state/game_state.h"
#include "state/maths.h"

// Bumped whenever a replay written before could be read differently. Every
// format is read; the writers write 3 and 4, or 1 and 2 for a run played with
// the C library's maths (state/maths.h) to re-play one of those.
//   1  every frame from start-up, the C library's maths
//   2  signed, every frame from start-up, the C library's maths
//   3  every frame from start-up, the game's own maths
//   4  signed, one game: from the fresh start-up the game was given (its own
//      nonce and seed, and the title's fields carried over: `# title`), the
//      game's own maths
inline constexpr int kLibcReplayFormat = 1;
inline constexpr int kLibcSignedReplayFormat = 2;
inline constexpr int kReplayFormat = 3;
inline constexpr int kSignedReplayFormat = 4;

// What a format means: signed or not, whose maths, one game or a whole run.
bool IsSignedFormat(int format);
Maths MathsOfFormat(int format);
bool IsOneGameFormat(int format);
// The format a run with this signing and maths writes.
int FormatFor(bool isSigned, Maths maths);

// A signed replay's state hash is kept after every this many frames.
inline constexpr std::int64_t kCheckpointFrames = 600;

struct ReplayHeader {
  std::string game;               // the game's version that recorded it
  std::uint32_t seed = 0;         // what StartUp was given
  std::int64_t firstFrame = 0;    // the frame whose Z on the title began the game (from 0)
  std::int64_t frames = 0;        // every frame from start-up to the one that ended the game
  int score = 0;                  // the score the game ended with
  std::uint64_t stateHash = 0;    // StateHash of the state after the last frame
  int format = kReplayFormat;     // as read, or to write
  // Signed formats only.
  PublicKey key{};                // whose run it is; the signature is this key's
  std::uint64_t nonce = 0;        // seed == DerivedSeed(key, nonce)
  // StateHash after frames 600, 1200, ... (frames / 600 of them).
  std::vector<std::uint64_t> checkpoints;
  // Format 4 only: what the title showed, written over the start-up state.
  CarriedTitle title;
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

// The fingerprint of a game's play at one moment: StateHash with what play
// never reads and a player could vary without changing the game left out
// (the buttons' held flags and latches, the clouds), so that the same game
// played with keys that change nothing, or from another title, hashes alike.
std::uint64_t PlayHash(const GameState& state);

// "0x" and sixteen hex digits.
std::string HashText(std::uint64_t hash);

// A run's state hashes, as the simulator's --hashes and the page's scripted
// mode give them to be compared: "checkpoint 600 0x...\n" for each of
// `checkpoints` (after frames 600, 1200, ...), then "state hash 0x...\n".
std::string HashesText(const std::vector<std::uint64_t>& checkpoints, std::uint64_t stateHash);

// The whole file in an unsigned format (header.format, 1 or 3): header, then
// the script's runs one a line.
std::string ReplayText(const ReplayHeader& header, const InputScript& script);

// The whole file in a signed format (header.format, 2 or 4), signed with
// `key` (whose public half replaces header.key): header, checkpoints, the
// script's runs, the signature line.
std::string SignedReplayText(const ReplayHeader& header, const InputScript& script,
                             const PlayerKey& key);

// Reads a whole replay. `source` names it in error messages ("file:line: ...").
// The header must be the first lines exactly as ReplayText or SignedReplayText
// writes them, for this version of the game; a signed file must also carry
// the seed its key and nonce give, its checkpoints, and a signature by its key
// over everything before the last line. On failure returns false
// with a one-line message naming the line, and leaves `replay` untouched.
bool ParseReplay(std::string_view text, std::string_view source, Replay& replay, std::string& error);
