// Running the game over the headless backend, exactly as the program's entry
// point runs it over SDL: the same Session (src/session/session.h) starts it, runs
// each frame and keeps each game's replay.
//
// The backend is one per process, so only one Session may exist at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"
#include "platform/headless/headless.h"
#include "shell/run_frame.h"
#include "state/asset_table.h"
#include "state/game_state.h"
#include "state/maths.h"
#include "replay/carried_title.h"
#include "replay/input_script.h"
#include "replay/signing.h"
#include "replay/state_json.h"

namespace sim {

// One game, step by step, for callers that want to look at the state or set
// it between frames:
//
//   sim::Session session(seed);
//   ApplyState(fields, session.State(), error);  // optional
//   if (session.Begin(/*draws=*/true)) {
//     while (session.Frame(input, calls)) { ... }
//   }
class Session {
 public:
  // Resets the backend, opens the headless window and runs StartUp with this
  // seed and maths. Nothing is recorded until Begin.
  explicit Session(std::uint32_t seed, Maths maths = Maths::kGame);
  // Shuts the platform down if Finish has not.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  GameState& State() { return session_.State(); }
  const AssetTable& Assets() const { return session_.Assets(); }

  // Records the sound calls, and the drawing calls too if `draws`, from now
  // on, then pumps messages once as the entry point does before its loop;
  // with `keepReplays` each game that ends is written out as the program does.
  // Returns false if the window already reports closed: no frame may run.
  bool Begin(bool draws, bool keepReplays = false);
  // Before Begin: kept replays are signed by `key`; the seed must be
  // DerivedSeed(key.publicKey, nonce). The simulator has no clock, so a game
  // begun afresh takes the next nonce up.
  void SignReplays(const PlayerKey& key, std::uint64_t nonce) {
    session_.SignReplays(key, nonce, [] { return std::uint64_t{0}; });
  }

  // Runs one frame with this input and hands back the calls recorded during
  // it. Returns false when the loop ends at this frame (Escape at its top, or
  // the window closed during it); no frame may run after that.
  bool Frame(const FrameInput& input, std::vector<headless::Call>& calls);
  // The same, telling also what the frame did to the game.
  bool Frame(const FrameInput& input, std::vector<headless::Call>& calls, FrameOutcome& outcome);

  // ShutdownPlatform, once.
  void Finish();

 private:
  ::Session session_;
  bool finished_ = false;
};

// Everything a run needs, already read and checked.
struct SimulationSetup {
  std::uint32_t seed = 1;
  Maths maths = Maths::kGame;
  // A one-game replay's title fields, written over the start-up state
  // before setup.state.
  std::optional<CarriedTitle> title;
  InputScript script;
  std::int64_t frames = 0;  // run exactly this many unless the loop ends first
  StateFields state;  // written after start-up by ApplyState
  bool draws = false;
  // Each game that ends is written to replays/ in the working folder, as the
  // program does. Never for a run from a --state: its replay could not be
  // played from start-up.
  bool keepReplays = true;
  // Kept replays are signed by this key; the seed must then be
  // DerivedSeed(key, nonce).
  std::optional<PlayerKey> key;
  std::uint64_t nonce = 0;
  // Take the state's hash every 600 frames (SimulationResult::checkpoints).
  bool checkpoints = false;
};

struct SimulationResult {
  std::int64_t framesRun = 0;
  bool loopEnded = false;  // Escape or a closed window ended it early
  bool stateApplied = false;  // false: setup.state was rejected and no frame ran
  std::string error;          // why the state was rejected
  std::unique_ptr<GameState> finalState;
  // The frames (from 0) in which a game began, and in which one ended (lost,
  // or quit to the title), in order.
  std::vector<std::int64_t> gameStarts;
  std::vector<std::int64_t> gameEnds;
  // With setup.checkpoints: StateHash after frames 600, 1200, ...
  std::vector<std::uint64_t> checkpoints;
};

// Called after each frame that ran, with its number (from 0) and its calls.
using FrameSink = std::function<void(std::int64_t frame, const std::vector<headless::Call>& calls)>;

// A whole run: start-up, setup.state applied, frames fed from the script (no
// key held past its end), shut-down. The final state is always returned.
SimulationResult RunSimulation(const SimulationSetup& setup, const FrameSink& onFrame);

}  // namespace sim
