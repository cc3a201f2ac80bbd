#include "draw_steps.h"

#include "platform/platform.h"
#include "shell/run_frame.h"

// The drawing of RunFrame without its logic, motion and input.
void DrawOneFrame(GameState& state, const AssetTable& assets) {
  ClearBackBuffer();
  DrawFrame(state, assets);
  PresentFrame();
}
