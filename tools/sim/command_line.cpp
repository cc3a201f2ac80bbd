/*
 * Runs the simulator from its command line. ParseOptions fills Options, then Prepare loads either
 * a replay or the seed, key, script and state into a SimulationSetup. All three OutputFiles are
 * opened and started before RunSimulation runs. Events are written frame by frame through the
 * callback, and the dump and hashes are written from the final state after the run. The outputs
 * are closed before --verify compares the result with the replay header, and every problem reaches
 * standard error as one line through Complain.
 */
#include "sim/command_line.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "state/game_state.h"
#include "sim/events.h"
#include "sim/files.h"
#include "replay/input_script.h"
#include "replay/player_key.h"
#include "replay/replay_text.h"
#include "sim/options.h"
#include "sim/replay_check.h"
#include "sim/simulation.h"
#include "replay/state_json.h"

namespace sim {
namespace {

// Always exactly one whole line, whatever a file name or a JSON key may hold.
void Complain(std::string problem) {
  // Control characters, such as a newline inside a file name, become spaces, so the message stays
  // on one line.
  for (char& c : problem) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::fprintf(stderr, "corvanet-sim: %s\n", problem.c_str());
}

// An event line; invalid UTF-8 in a string (which the
// game's constant paths never have) is replaced rather than thrown about.
std::string Line(const nlohmann::ordered_json& value) {
  // An indent of -1 gives the compact one-line form, and the appended newline ends the event line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool LoadScript(const std::string& path, InputScript& script, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return false;
  // Parse errors name standard input as <stdin> rather than '-'.
  return ParseInputScript(text, path == "-" ? "<stdin>" : path, script, error);
}

bool LoadState(const std::string& path, StateFields& state, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return false;
  // Whether the fields are acceptable does not depend on the values already
  // in the state, so a scratch record settles it before anything runs.
  auto scratch = std::make_unique<GameState>();
  // The scratch state is only a target for ApplyState's check and is freed on return; the run
  // applies the same fields to its own state, and reports that in result.stateApplied.
  InitGameState(*scratch);
  if (!state.Read(text, error) || !ApplyState(state, *scratch, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool LoadReplay(const std::string& path, Replay& replay, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return false;
  return ParseReplay(text, path == "-" ? "<stdin>" : path, replay, error);
}

// Reads and checks every input into `setup` (and `replay` for --replay).
bool Prepare(const Options& options, SimulationSetup& setup, Replay& replay, std::string& error) {
  // A replay fixes the setup by itself, so only --draws is taken from the options; ParseOptions
  // has already refused the other options alongside --replay.
  if (!options.replayPath.empty()) {
    if (!LoadReplay(options.replayPath, replay, error)) return false;
    setup = ReplaySetup(replay);
    setup.draws = options.draws;
    return true;
  }
  setup.seed = options.seed;
  setup.maths = options.maths;
  setup.draws = options.draws;
  if (!options.keyPath.empty()) {
    PlayerKey key;
    if (!ReadOrMakePlayerKey(options.keyPath, key, error)) return false;
    setup.key = key;
    // With a key, the given seed becomes the nonce, and the game's seed is derived from that nonce
    // and the key's public part.
    setup.nonce = options.seed;
    setup.seed = DerivedSeed(key.publicKey, options.seed);
  }
  if (!options.inputPath.empty() && !LoadScript(options.inputPath, setup.script, error)) {
    return false;
  }
  // The script is loaded first so that, without --frames, its length decides how many frames run.
  setup.frames = options.frames.value_or(setup.script.Length());
  if (!options.statePath.empty() && !LoadState(options.statePath, setup.state, error)) {
    return false;
  }
  return true;
}

}  // namespace

int RunCommandLine(std::span<const char* const> args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    Complain(error);
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return kExitRan;
  }

  SimulationSetup setup;
  Replay replay;
  if (!Prepare(options, setup, replay, error)) {
    Complain(error);
    return kExitBadInput;
  }

  OutputFile dump;
  OutputFile events;
  OutputFile hashes;
  // Every output is opened before any is emptied. On any failure each one is discarded, which
  // removes the files that Open created.
  if (!dump.Open(options.dumpPath, error) || !events.Open(options.eventsPath, error) ||
      !hashes.Open(options.hashesPath, error) || !dump.Start(error) || !events.Start(error) ||
      !hashes.Start(error)) {
    dump.Discard();
    events.Discard();
    hashes.Discard();
    Complain(error);
    return kExitBadInput;
  }
  // Checkpoint hashes are gathered only when the hashes output is open.
  if (hashes.IsOpen()) setup.checkpoints = true;

  const SimulationResult result =
      RunSimulation(setup, [&](std::int64_t frame, const std::vector<headless::Call>& calls) {
        if (events.IsOpen()) events.Write(Line(FrameEvent(frame, calls)));
      });
  if (!result.stateApplied) {
    // Prepare accepted these fields already; reaching here means a defect.
    Complain("internal error: " + result.error);
    return kExitWriteFailed;
  }
  if (dump.IsOpen()) dump.Write(StateText(*result.finalState));
  if (hashes.IsOpen()) hashes.Write(HashesText(result.checkpoints, StateHash(*result.finalState)));

  // All three outputs are closed even after one fails. The error reported is from the last one to
  // fail, in the order events, dump, hashes.
  bool written = events.Close(error);
  for (OutputFile* output : {&dump, &hashes}) {
    std::string outputError;
    if (!output->Close(outputError)) {
      written = false;
      error = outputError;
    }
  }
  if (!written) {
    Complain(error);
    return kExitWriteFailed;
  }
  // Verification comes after the outputs are closed, so they are kept even when it finds a
  // difference.
  if (options.verify) {
    const std::string mismatch = FirstMismatch(replay.header, result);
    if (!mismatch.empty()) {
      Complain(options.replayPath + ": " + mismatch);
      return kExitMismatch;
    }
    std::printf("%s: verified: score %d after %lld frames\n", options.replayPath.c_str(),
                replay.header.score, static_cast<long long>(replay.header.frames));
  }
  return kExitRan;
}

}  // namespace sim
