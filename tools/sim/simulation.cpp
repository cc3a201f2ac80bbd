/*
 * Drives the shared ::Session over the headless backend, either frame by frame or for a whole
 * scripted run. The constructor resets the backend and starts the game. Begin chooses which call
 * groups are recorded, and each Frame hands back the calls made during it. Finish stops recording
 * and shuts down once, and the destructor calls it too. RunSimulation joins these steps: it
 * applies the title and state before Begin and copies the final state after Finish.
 */
#include "sim/simulation.h"

#include "platform/program.h"
#include "replay/replay_text.h"
#include "replay/state_json.h"

namespace sim {

Session::Session(std::uint32_t seed, Maths maths) {
  headless::Reset();
  // After Reset the headless backend always starts, so the result needs no check.
  session_.Start(seed, maths);
}

Session::~Session() { Finish(); }

bool Session::Begin(bool draws, bool keepReplays) {
  if (draws) {
    headless::RecordGroups({headless::OpGroup::kSound, headless::OpGroup::kDraw});
  } else {
    headless::RecordGroups({headless::OpGroup::kSound});
  }
  // Throws away the calls left over from start-up, so the first Frame hands back only its own.
  headless::TakeCalls();
  return session_.Begin(keepReplays);
}

bool Session::Frame(const FrameInput& input, std::vector<headless::Call>& calls) {
  FrameOutcome outcome;
  return Frame(input, calls, outcome);
}

bool Session::Frame(const FrameInput& input, std::vector<headless::Call>& calls,
                    FrameOutcome& outcome) {
  const bool goOn = session_.ScriptedFrame(input, outcome);
  calls = headless::TakeCalls();
  return goOn;
}

void Session::Finish() {
  if (finished_) return;
  finished_ = true;
  headless::RecordNothing();
  session_.Finish();
}

SimulationResult RunSimulation(const SimulationSetup& setup, const FrameSink& onFrame) {
  SimulationResult result;
  Session session(setup.seed, setup.maths);
  if (setup.title) PutTitle(*setup.title, session.State());
  result.stateApplied = ApplyState(setup.state, session.State(), result.error);
  if (result.stateApplied) {
    // Any state field turns keeping off, whatever setup.keepReplays says.
    const bool keepReplays = setup.keepReplays && setup.state.Empty();
    if (setup.key) session.SignReplays(*setup.key, setup.nonce);
    if (!session.Begin(setup.draws, keepReplays)) {
      result.loopEnded = true;
    } else {
      ScriptCursor cursor(setup.script);
      std::vector<headless::Call> calls;
      for (std::int64_t frame = 0; frame < setup.frames; ++frame) {
        FrameOutcome outcome;
        const bool goOn = session.Frame(cursor.Next(), calls, outcome);
        // frame + 1 counts the frames run so far, so with a period of 600 the first hash comes
        // after frame index 599, the 600th frame.
        if (setup.checkpoints && (frame + 1) % kCheckpointFrames == 0) {
          result.checkpoints.push_back(StateHash(session.State()));
        }
        if (outcome.gameStarted) result.gameStarts.push_back(frame);
        if (outcome.gameLost || outcome.gameQuit) result.gameEnds.push_back(frame);
        ++result.framesRun;
        if (onFrame) onFrame(frame, calls);
        if (!goOn) {
          result.loopEnded = true;
          break;
        }
      }
    }
  }
  // This runs on every path, a rejected state included, and the destructor's later call then
  // returns at once.
  session.Finish();
  result.finalState = std::make_unique<GameState>(session.State());
  return result;
}

}  // namespace sim
