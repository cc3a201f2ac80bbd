#include "shell/run_frame.h"

#include "platform/platform.h"
#include "shell/input.h"

void StartUp(GameState& state, AssetTable& assets, std::uint32_t seed) {
  SeedRandom(seed);
  LoadAssets(assets);
  InitGameState(state);
  SelectBackBuffer();
}

bool RunFrame(GameState& state, const AssetTable& /*assets*/) {
  // Escape ends the program before anything of this frame happens, so a game
  // in progress is left exactly as the last presented frame showed it.
  if (IsKeyDown(kKeyEscape) != 0) return false;
  ClearBackBuffer();
  SampleInput(state);

  PresentFrame();

  LatchButtons(state);
  return PumpMessages() == 0;
}
