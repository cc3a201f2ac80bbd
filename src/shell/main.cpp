// The program: open the window, load everything, run frames until Escape or
// the window's close button, and close down.
#include <ctime>

#include "platform/platform.h"
#include "shell/run_frame.h"

namespace {
// Too large for the stack; the program's one state record and asset table.
GameState state;
AssetTable assets;
}  // namespace

int main() {
  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  if (InitPlatform() == -1) return -1;

  // The only place the game reads the clock: runs started in different
  // seconds play differently.
  StartUp(state, assets, static_cast<std::uint32_t>(std::time(nullptr)));

  if (PumpMessages() == 0) {
    while (RunFrame(state, assets)) {
    }
  }
  ShutdownPlatform();
  return 0;
}
