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
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/input_script.h"
#include "state/game_state.h"

// Bumped whenever a replay written before could be read differently.
inline constexpr int kReplayFormat = 1;

struct ReplayHeader {
  std::string game;               // the game's version that recorded it
  std::uint32_t seed = 0;         // what StartUp was given
  std::int64_t firstFrame = 0;    // the frame whose Z on the title began the game (from 0)
  std::int64_t frames = 0;        // every frame from start-up to the one that ended the game
  int score = 0;                  // the score the game ended with
  std::uint64_t stateHash = 0;    // StateHash of the state after the last frame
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

// Reads a whole replay. `source` names it in error messages ("file:line: ...").
// The header must be the first seven lines exactly as ReplayText writes them,
// for this format and this version of the game. On failure returns false
// with a one-line message naming the line, and leaves `replay` untouched.
bool ParseReplay(std::string_view text, std::string_view source, Replay& replay, std::string& error);
