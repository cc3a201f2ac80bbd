#include "draw_steps.h"

#include "enemies/drawing.h"
#include "loot/captions.h"
#include "loot/coins.h"
#include "loot/effects.h"
#include "loot/hud.h"
#include "platform/platform.h"
#include "player/angel.h"
#include "player/projectiles.h"
#include "shell/scenes.h"
#include "shell/sky.h"

// Kept step for step with the drawing in RunFrame (shell/run_frame.cpp); the
// benchmarks compare the two, so a step added there belongs here too.
void DrawOneFrame(GameState& state, const AssetTable& assets) {
  ClearBackBuffer();
  DrawSky(state);
  ScrollClouds(state, assets);
  DrawStageFade(state);
  if (state.scene == Title) {
    DrawTitle(assets);
  } else {
    DrawAngel(state, assets);
    DrawEnemies(state, assets);
    DrawCoins(state.CoinPool, assets);
    const int extendMarker = UpdateEffects(state, assets);
    DrawProjectiles(state.ProjectilePool, assets);
    DrawExtendCaption(state, assets, extendMarker);
  }
  if (state.paused != 0) DrawCaption(assets, kPauseCaption);
  if (state.scene == Play) UpdateStage(state, assets);
  DrawHud(state, assets);
  if (state.scene == GameOver) DrawCaption(assets, kGameOverCaption);
  PresentFrame();
}
