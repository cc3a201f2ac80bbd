// The game in a browser page: the same StartUp and RunFrame as the desktop,
// stepped from the page's animation frames at 60 steps a second.
//
// A page must hand control back after every callback, so the loop of the
// desktop's main is turned inside out: each animation frame asks the pacing
// rule how many steps are due and runs that many RunFrame calls.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/pacing.h"
#include "platform/program.h"
#include "shell/run_frame.h"
#include "replay/state_json.h"
#include "web/page.h"

namespace {

GameState state;
AssetTable assets;

constexpr std::uint64_t kTicksPerSecond = 1000000;  // the stepper counts microseconds

RefreshStepper stepper;
bool running = false;
// Test pages may ask to stop after this many frames, leaving the last one
// on the canvas to be looked at.
double stopAfter = -1;
double framesRun = 0;

std::uint64_t Now() { return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0); }

void Stop() {
  running = false;
  ShutdownPlatform();
  corvanet_page_stopped();
}

void Begin() {
  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  InitPlatform();
  // The page's address may fix the seed (tests compare frames with the
  // desktop's); otherwise runs started in different seconds play differently.
  const double seed = corvanet_page_number("seed");
  const bool seeded = seed >= 0 && seed <= 4294967295.0;
  StartUp(state, assets,
          seeded ? static_cast<std::uint32_t>(seed) : static_cast<std::uint32_t>(std::time(nullptr)));
  // Test pages may start from fields set as the simulator's --state sets them.
  if (char* fields = corvanet_page_text("state")) {
    const nlohmann::json parsed = nlohmann::json::parse(fields, nullptr, false);
    std::string error;
    if (parsed.is_object()) ApplyState(parsed, state, error);
    std::free(fields);
  }
  stepper = MakeRefreshStepper(kTicksPerSecond);
  framesRun = 0;
  running = PumpMessages() == 0;
  if (!running) Stop();
}

void AnimationFrame() {
  if (!running) return;
  // While the page is hidden or in the background the game stands still;
  // the pacing rule sees the gap as a stall and starts its schedule afresh.
  if (corvanet_page_halted() != 0) return;
  const int steps = StepsDue(stepper, Now());
  for (int i = 0; i < steps && running; ++i) {
    if (!RunFrame(state, assets)) {
      Stop();
      break;
    }
    framesRun += 1;
    if (framesRun == stopAfter) running = false;
  }
  corvanet_storage_sync();
}

}  // namespace

extern "C" {

// For the page's tests: the frames run since the game started, and the
// game's state in the simulator's dump format. The caller frees the text.
EMSCRIPTEN_KEEPALIVE double corvanet_frames_run() { return framesRun; }

EMSCRIPTEN_KEEPALIVE char* corvanet_state_text() {
  const std::string text = StateText(state);
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

EMSCRIPTEN_KEEPALIVE void corvanet_restart() {
  if (!running) Begin();
}

EMSCRIPTEN_KEEPALIVE void corvanet_storage_ready() {
  if (corvanet_page_scripted() != 0) {
    corvanet_page_run_address_script();
    return;
  }
  stopAfter = corvanet_page_number("frames");
  Begin();
  emscripten_set_main_loop(AnimationFrame, 0, 0);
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
