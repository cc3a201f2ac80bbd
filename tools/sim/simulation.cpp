#include "sim/simulation.h"

#include "platform/program.h"
#include "replay/recorder.h"
#include "shell/run_frame.h"
#include "replay/state_json.h"

namespace sim {

Session::Session(std::uint32_t seed)
    : state_(std::make_unique<GameState>()), assets_(std::make_unique<AssetTable>()) {
  headless::Reset();
  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  // After Reset the headless backend always starts, so the result needs no check.
  InitPlatform();
  StartUp(*state_, *assets_, seed);
}

Session::~Session() { Finish(); }

bool Session::Begin(bool draws) {
  if (draws) {
    headless::RecordGroups({headless::OpGroup::kSound, headless::OpGroup::kDraw});
  } else {
    headless::RecordGroups({headless::OpGroup::kSound});
  }
  headless::TakeCalls();
  return PumpMessages() == 0;
}

bool Session::Frame(const FrameInput& input, std::vector<headless::Call>& calls) {
  FrameOutcome outcome;
  return Frame(input, calls, outcome);
}

bool Session::Frame(const FrameInput& input, std::vector<headless::Call>& calls,
                    FrameOutcome& outcome) {
  ScriptFrameInput(input.padBits, input.escapeDown, input.closeWindow);
  const bool goOn = RunFrame(*state_, *assets_, outcome);
  calls = headless::TakeCalls();
  return goOn;
}

void Session::Finish() {
  if (finished_) return;
  finished_ = true;
  headless::RecordNothing();
  ShutdownPlatform();
}

SimulationResult RunSimulation(const SimulationSetup& setup, const FrameSink& onFrame) {
  SimulationResult result;
  Session session(setup.seed);
  result.stateApplied = ApplyState(setup.state, session.State(), result.error);
  if (result.stateApplied) {
    if (!session.Begin(setup.draws)) {
      result.loopEnded = true;
    } else {
      ScriptCursor cursor(setup.script);
      std::vector<headless::Call> calls;
      const bool keepReplays = setup.keepReplays && setup.state.empty();
      ReplayRecorder recorder(setup.seed);
      for (std::int64_t frame = 0; frame < setup.frames; ++frame) {
        const FrameInput input = cursor.Next();
        FrameOutcome outcome;
        if (keepReplays) recorder.AddFrame(input);
        const bool goOn = session.Frame(input, calls, outcome);
        const bool gameEnded = outcome.gameLost || outcome.gameQuit;
        if (outcome.gameStarted) result.gameStarts.push_back(frame);
        if (gameEnded) result.gameEnds.push_back(frame);
        if (keepReplays && outcome.gameStarted) recorder.MarkGameStart();
        if (keepReplays && gameEnded) recorder.EndGame(session.State(), outcome.newRecord);
        ++result.framesRun;
        if (onFrame) onFrame(frame, calls);
        if (!goOn) {
          result.loopEnded = true;
          break;
        }
      }
    }
  }
  session.Finish();
  result.finalState = std::make_unique<GameState>(session.State());
  return result;
}

}  // namespace sim
