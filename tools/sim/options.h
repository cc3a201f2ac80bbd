// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "state/maths.h"

namespace sim {

struct Options {
  std::uint32_t seed = 1;
  std::string inputPath;              // empty: no script; "-": standard input
  std::optional<std::int64_t> frames;  // unset: the script's length
  std::string statePath;              // empty: start-up values only
  std::string dumpPath;               // empty: no dump; "-": standard output
  std::string eventsPath;             // empty: no events; "-": standard output
  std::string hashesPath;             // empty: none; the state hash every 600 frames and at the end
  std::string replayPath;             // empty: no replay; its seed, keys and frames otherwise
  std::string keyPath;                // empty: unsigned replays; else signed, --seed the nonce
  Maths maths = Maths::kGame;         // --maths; a replay's own format decides for --replay
  bool verify = false;                // check the replay's run against its header
  bool draws = false;
  bool help = false;  // print the usage and do nothing else
};

// Parses the arguments after the program's name. On failure returns false
// with a one-line message in `error`.
bool ParseOptions(std::span<const char* const> args, Options& options, std::string& error);

// The text --help prints.
const char* UsageText();

}  // namespace sim
