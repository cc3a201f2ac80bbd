/*
 * Parses the simulator's arguments into Options and holds its usage text. ParseOptions fills a
 * local copy and moves it into the caller's Options only when every argument and every rule
 * between them passes, so a failure leaves the caller's Options untouched. Each option name goes
 * into a set, which catches repeats and lets the later checks ask whether an option was given at
 * all rather than whether its value differs from the default.
 */
#include "sim/options.h"

#include <limits>
#include <set>
#include <iterator>
#include <string_view>

#include "replay/decimal.h"

namespace sim {

// Printed to standard output by RunCommandLine for --help.
const char* UsageText() {
  return "Usage: corvanet-sim [options]\n"
         "Runs the game without a window and reports what it did.\n"
         "\n"
         "  --seed N       seed for the game's random numbers (0..4294967295, default 1)\n"
         "  --input FILE   input script, '-' for standard input: lines of 'COUNT KEYS',\n"
         "                 KEYS '-' or letters of U D L R Z X Q (held), E (Escape), W (close)\n"
         "  --frames N     run exactly N frames (default: the script's length, else 0)\n"
         "  --state FILE   JSON object of GameState fields set before the first frame\n"
         "  --dump FILE    write the final GameState as JSON, '-' for standard output\n"
         "  --events FILE  write one JSON line per frame run, '-' for standard output\n"
         "  --draws        include the drawing calls in the events\n"
         "  --hashes FILE  write the state hash after every 600 frames and at the end\n"
         "  --replay FILE  run a replay: its seed, its keys and its frames\n"
         "  --verify       with --replay: exit 0 if the run ends with the header's score\n"
         "                 and state hash, else 1 naming the first difference\n"
         "  --key FILE     the player's key (made, 0600, when missing): the seed is then\n"
         "                 derived from the key with --seed as the nonce, and the\n"
         "                 replays the run keeps are signed (format 4; 2 with --maths\n"
         "                 libc); each game after the first begins afresh, its nonce\n"
         "                 one up\n"
         "  --maths M      'game' (the default): the game's own sine, cosine and\n"
         "                 arctangent, the same on every machine; 'libc': the C\n"
         "                 library's, as runs of replay formats 1 and 2 were played\n"
         "                 (kept replays are then of those formats)\n"
         "  --help         print this text\n"
         "\n"
         "A run that ends a game writes it to replays/last.replay (and best.replay\n"
         "when it sets the record), except runs of --state or --replay.\n"
         "\n"
         "Exit status: 0 after a run, 1 when --verify finds a difference or an\n"
         "output was lost, 2 for bad arguments or input (nothing is written).\n";
}

bool ParseOptions(std::span<const char* const> args, Options& options, std::string& error) {
  Options parsed;
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // --help wins over everything after it: the options are reset and parsing stops. An earlier
    // bad argument has already returned its error by this point.
    if (arg == "--help") {
      options = Options{};
      options.help = true;
      return true;
    }
    // Values are consumed together with their options, so only option names and stray words get
    // here. A word without a leading '-' is never counted as a repeat and falls through to the
    // unexpected-argument error.
    if (arg.starts_with("-") && given.contains(arg)) {
      error = "option " + std::string(arg) + " given twice";
      return false;
    }
    if (arg == "--draws" || arg == "--verify") {
      (arg == "--draws" ? parsed.draws : parsed.verify) = true;
      given.insert(arg);
      continue;
    }

    std::string* path = nullptr;
    if (arg == "--input") path = &parsed.inputPath;
    if (arg == "--state") path = &parsed.statePath;
    if (arg == "--dump") path = &parsed.dumpPath;
    if (arg == "--events") path = &parsed.eventsPath;
    if (arg == "--hashes") path = &parsed.hashesPath;
    if (arg == "--replay") path = &parsed.replayPath;
    if (arg == "--key") path = &parsed.keyPath;
    // A known option that takes a value sets exactly one of path, numeric or word; if none is set,
    // the argument is unknown.
    const bool numeric = arg == "--seed" || arg == "--frames";
    const bool word = arg == "--maths";
    if (path == nullptr && !numeric && !word) {
      error = arg.starts_with("-") ? "unknown option '" + std::string(arg) + "'"
                                   : "unexpected argument '" + std::string(arg) + "'";
      return false;
    }
    if (i + 1 == args.size()) {
      error = "option " + std::string(arg) + " needs a value";
      return false;
    }
    given.insert(arg);
    const std::string_view value = args[++i];
    // Most likely the value was forgotten and the next option taken for it.
    if (value.starts_with("--")) {
      error = "option " + std::string(arg) + " needs a value, got the option '" +
              std::string(value) + "'";
      return false;
    }

    if (path != nullptr) {
      if (value.empty()) {
        error = "option " + std::string(arg) + " needs a file name, got an empty one";
        return false;
      }
      *path = value;
    } else if (word) {
      if (value != "game" && value != "libc") {
        error = "--maths: '" + std::string(value) + "' (expected game or libc)";
        return false;
      }
      parsed.maths = value == "libc" ? Maths::kLibc : Maths::kGame;
    } else if (arg == "--seed") {
      if (!ParseDecimal(value, parsed.seed)) {
        error = "--seed: bad number '" + std::string(value) + "' (expected 0..4294967295)";
        return false;
      }
    } else {
      std::int64_t frames = 0;
      if (!ParseDecimal(value, frames)) {
        error = "--frames: bad number '" + std::string(value) +
                "' (expected a whole number of frames, 0 or more)";
        return false;
      }
      // frames is set only here, so Prepare can tell an absent --frames from --frames 0 and fall
      // back to the script's length.
      parsed.frames = frames;
    }
  }

  // A replay says what the run is; the run cannot also be told otherwise.
  if (!parsed.replayPath.empty()) {
    // The check uses the set of given names, so even restating a default, such as --maths game, is
    // refused with --replay. --draws, --dump, --events and --hashes stay allowed.
    for (const char* other : {"--seed", "--input", "--frames", "--state", "--key", "--maths"}) {
      if (given.contains(other)) {
        error = std::string("--replay sets the seed, the maths, the keys and the frames; ") + other +
                " cannot be given with it";
        return false;
      }
    }
  } else if (parsed.verify) {
    error = "--verify needs a --replay FILE to check";
    return false;
  }
  // Two writers on one file would interleave into nonsense.
  const std::string* outputs[] = {&parsed.dumpPath, &parsed.eventsPath, &parsed.hashesPath};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[i]->empty() && *outputs[i] != "-" && *outputs[i] == *outputs[j]) {
        // The pairs are (0,1), (0,2) and (1,2), so i names --dump or --events and j names --events
        // or --hashes. For example, --dump a --hashes a gives "--dump and --hashes name the same
        // file 'a'".
        error = std::string(i == 0 ? "--dump" : "--events") + " and " + (j == 1 ? "--events" : "--hashes") +
                " name the same file '" + *outputs[i] + "'";
        return false;
      }
    }
  }
  options = std::move(parsed);
  return true;
}

}  // namespace sim
