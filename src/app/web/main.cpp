// The game in a browser page: the same Session as the desktop, stepped from
// the page's animation frames at 60 steps a second.
//
// A page must hand control back after every callback, so the loop of the
// desktop's main is turned inside out: each animation frame asks the pacing
// rule how many steps are due and runs that many frames.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/session.h"
#include "app/web/page.h"
#include "platform/pacing.h"
#include "platform/program.h"
#include "replay/state_json.h"

namespace {

Session session;

constexpr std::uint64_t kTicksPerSecond = 1000000;  // the stepper counts microseconds

RefreshStepper stepper;
bool running = false;
// Test pages may ask to stop after this many frames, leaving the last one
// on the canvas to be looked at.
double stopAfter = -1;
double framesRun = 0;

std::uint64_t Now() { return static_cast<std::uint64_t>(corvanet_page_now() * 1000.0); }

void Stop() {
  running = false;
  session.Finish();
  corvanet_page_stopped();
}

void Begin() {
  // The page's address may fix the seed (tests compare frames with the
  // desktop's); otherwise runs started in different seconds play differently.
  const double seed = corvanet_page_number("seed");
  const bool seeded = seed >= 0 && seed <= 4294967295.0;
  // The canvas is always there: the page's start cannot fail.
  session.Start(seeded ? static_cast<std::uint32_t>(seed) : static_cast<std::uint32_t>(std::time(nullptr)));
  // Test pages may start from fields set as the simulator's --state sets them.
  if (char* fields = corvanet_page_text("state")) {
    const nlohmann::json parsed = nlohmann::json::parse(fields, nullptr, false);
    std::string error;
    if (parsed.is_object()) ApplyState(parsed, session.State(), error);
    std::free(fields);
  }
  stepper = MakeRefreshStepper(kTicksPerSecond);
  framesRun = 0;
  // The page has nothing to watch a replay with, so it keeps none.
  running = session.Begin(/*keepReplays=*/false);
  if (!running) Stop();
}

}  // namespace

extern "C" {

// Each of the page's animation frames: the steps due, unless the page is hidden.
void corvanet_animation_frame() {
  if (!running) return;
  // While the page is hidden or in the background the game stands still;
  // the pacing rule sees the gap as a stall and starts its schedule afresh.
  if (corvanet_page_halted() != 0) return;
  const int steps = StepsDue(stepper, Now());
  for (int i = 0; i < steps && running; ++i) {
    FrameOutcome outcome;
    if (!session.PlayFrame(ReadPadBits(), outcome)) {
      Stop();
      break;
    }
    framesRun += 1;
    if (framesRun == stopAfter) running = false;
  }
  corvanet_storage_sync();
}

// For the page's tests: the frames run since the game started, and the
// game's state in the simulator's dump format. The caller frees the text.
double corvanet_frames_run() { return framesRun; }

char* corvanet_state_text() {
  const std::string text = StateText(session.State());
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

void corvanet_restart() {
  if (!running) Begin();
}

void corvanet_storage_ready() {
  if (corvanet_page_scripted() != 0) {
    corvanet_page_run_address_script();
    return;
  }
  stopAfter = corvanet_page_number("frames");
  Begin();
  corvanet_page_animate();
}

}  // extern "C"

int main() {
  // Emscripten starts every program with a umask of 0777, so a file the game
  // makes readable "as the umask allows" would be readable by no one, and the
  // record file could never be read back. The usual mask of a desktop session:
  umask(022);
  corvanet_storage_open();
  return 0;
}
