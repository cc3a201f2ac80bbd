// The simulator's --state reader on any bytes, and the game on whatever state
// it accepts.
//
// Text that is not JSON, or JSON it refuses, gets a message and leaves the
// state exactly as it was. A state it takes dumps to text that reads back to
// the same state. Then the game runs a few frames from that state, the way
// `corvanet-sim --state FILE --draws --events FILE` would, with keys taken
// from the input's last byte, and every frame's events are encoded; under
// the sanitizers any out-of-range index or overflowing sum in the game on
// such a state ends the run.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "sim/events.h"
#include "sim/simulation.h"
#include "replay/state_json.h"

namespace {

constexpr int kFrames = 6;

// Each frame's pad bits from the input's last byte: every key turns up
// pressed, held and released over the frames.
std::uint32_t PadBits(std::uint8_t keys, int frame) {
  const std::uint32_t all[] = {kPadUp, kPadDown, kPadLeft, kPadRight, kPadZ, kPadX, kPadQ, kPadZ};
  std::uint32_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    if (((keys >> i) & 1u) != 0 && (frame + i) % 3 != 0) bits |= all[i];
  }
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A lost game writes the record file into the working folder.
  fuzz::EnterScratchFolder("corvanet-fuzz-state");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StateFields fields;
  std::string error;
  if (!fields.Read(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
    fuzz::Check(!error.empty() && fields.Empty(), "a text refused without a message, or kept");
    return 0;
  }

  sim::Session session(1);
  GameState& state = session.State();
  const std::string start = StateText(state);
  if (!ApplyState(fields, state, error)) {
    fuzz::Check(!error.empty(), "a refused state without a message");
    fuzz::Check(StateText(state) == start, "a refused state changed the state");
    return 0;
  }

  const std::string dumped = StateText(state);
  auto copy = std::make_unique<GameState>();
  InitGameState(*copy);
  StateFields reread;
  fuzz::Check(reread.Read(dumped, error) && ApplyState(reread, *copy, error),
              ("a dump was refused as a state: " + error).c_str());
  fuzz::Check(StateText(*copy) == dumped, "a dump did not reproduce the state");

  if (!session.Begin(true)) return 0;
  const std::uint8_t keys = size > 0 ? data[size - 1] : 0;
  std::vector<headless::Call> calls;
  for (int frame = 0; frame < kFrames; ++frame) {
    FrameInput input;
    input.padBits = PadBits(keys, frame);
    const bool goOn = session.Frame(input, calls);
    const std::string line =
        sim::FrameEvent(frame, calls).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    fuzz::Check(!line.empty(), "an empty event line");
    if (!goOn) break;
  }
  return 0;
}
