// The page's scripted mode: a seed and an input script in the simulator's
// format, run as the simulator runs them (start-up, one PumpMessages, then a
// frame per scripted input) but as fast as the game logic goes, drawing and
// sounding nothing. The final state comes back as the simulator's dump, made
// by the same code, so the page and corvanet-sim can be compared byte for byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"
#include "app/web/page.h"
#include "platform/program.h"
#include "replay/input_script.h"
#include "replay/replay_text.h"
#include "replay/state_json.h"

namespace {

struct ScriptedRun {
  std::string dump;    // the final state's dump, or "error: ..."
  std::string hashes;  // HashesText: every 600 frames, then the end
};

// As the simulator's --state: the fields are written after start-up, before
// the PumpMessages that precedes the first frame.
ScriptedRun Run(std::uint32_t seed, Maths maths, const InputScript& script, std::int64_t frames,
              const StateFields& fields) {
  // Nothing of the run is seen or heard, so it goes as fast as the logic does.
  SetFrameOutput(FrameOutput::kSkipped);
  Session session;
  session.Start(seed, maths);
  std::string error;
  ScriptedRun run;
  std::vector<std::uint64_t> checkpoints;
  const bool applied = ApplyState(fields, session.State(), error);
  if (applied && session.Begin(/*keepReplays=*/false)) {
    ScriptCursor cursor(script);
    FrameOutcome outcome;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
      if (!session.ScriptedFrame(cursor.Next(), outcome)) break;
      if ((frame + 1) % kCheckpointFrames == 0) checkpoints.push_back(StateHash(session.State()));
    }
  }
  session.Finish();
  SetFrameOutput(FrameOutput::kShown);
  run.dump = applied ? StateText(session.State()) : "error: state: " + error;
  run.hashes = HashesText(checkpoints, StateHash(session.State()));
  return run;
}

}  // namespace

extern "C" {

// Runs `frames` frames (below 0: the script's length) from the state the
// simulator's --state would give (`stateJson`, a JSON object, or empty) by
// `maths` ("libc" for the C library's functions, as runs of formats 1 and 2
// were played; anything else the game's own) and returns the dump, or with
// `hashesOnly` the state hash at every checkpoint and at the end (what a
// replay records, and far cheaper to compare), or "error: ..." for input that
// does not parse. The caller frees it.
char* corvanet_run_script(double seed, const char* text, double frames, const char* stateJson, const char* maths,
                          int hashesOnly) {
  if (seed < 0 || seed > 4294967295.0 || seed != static_cast<double>(static_cast<std::uint64_t>(seed))) {
    return TextForPage("error: the seed must be a whole number 0..4294967295");
  }
  InputScript script;
  std::string error;
  if (!ParseInputScript(text != nullptr ? text : "", "script", script, error)) {
    return TextForPage("error: " + error);
  }
  // Empty text writes nothing.
  StateFields fields;
  if (stateJson != nullptr && *stateJson != '\0' && !fields.Read(stateJson, error)) {
    return TextForPage("error: state: expected a JSON object");
  }
  const std::int64_t count = frames < 0 ? script.Length() : static_cast<std::int64_t>(frames);
  const Maths chosen = maths != nullptr && std::string_view(maths) == "libc" ? Maths::kLibc : Maths::kGame;
  const ScriptedRun run = Run(static_cast<std::uint32_t>(seed), chosen, script, count, fields);
  // A lost game offers its score to the record file, as in the simulator's
  // working folder; what the game wrote is kept like any other run's.
  corvanet_storage_sync();
  if (run.dump.starts_with("error:")) return TextForPage(run.dump);
  return TextForPage(hashesOnly != 0 ? run.hashes : run.dump);
}

}  // extern "C"
