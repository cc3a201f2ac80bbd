#include "shell/run_frame.h"

#include "loot/captions.h"
#include "loot/coins.h"
#include "loot/effects.h"
#include "loot/hud.h"
#include "loot/score.h"
#include "platform/platform.h"
#include "enemies/behaviours.h"
#include "enemies/culling.h"
#include "enemies/damage.h"
#include "enemies/drawing.h"
#include "enemies/progress.h"
#include "player/angel.h"
#include "player/charge.h"
#include "player/lives.h"
#include "player/projectiles.h"
#include "shell/input.h"
#include "shell/scenes.h"
#include "shell/sky.h"

void StartUp(GameState& state, AssetTable& assets, std::uint32_t seed) {
  SeedRandom(seed);
  LoadAssets(assets);
  InitGameState(state);
  SelectBackBuffer();
}

namespace {

// One frame of unpaused play, step by step.
void RunPlayLogic(GameState& state, const AssetTable& assets) {
  if (state.lives >= 0) {
    SteerAngel(state);
    UpdateCharge(state, assets);
  }
  PlayChargeLevelSound(state, assets);
  SpawnWave(state);
  UpdateEnemies(state, assets);
  UpdateInvincibility(state);
  AgeProjectiles(state, assets);
  if (state.lives >= 0) CollectCoins(state, assets);
  ClampAngel(state);
  HitEnemies(state, assets);
  CullProjectiles(state.ProjectilePool);
  CullCoins(state.CoinPool);
  CullEnemies(state.EnemyPool);
  CheckExtend(state, assets);
  UpdateProgress(state);
}

// Exactly one branch per frame. A scene or pause set by a step of the play
// logic does not cut the rest of that list short.
void RunSceneLogic(GameState& state, const AssetTable& assets) {
  if (state.scene == Title) {
    if (PressedThisFrame(state, Button::Z)) StartNewGame(state, assets);
  } else if (state.scene == Play && state.paused != 0) {
    HandlePause(state);
  } else if (state.scene == Play) {
    RunPlayLogic(state, assets);
  } else if (state.scene == GameOver) {
    // Held, not pressed: a charge still held when the game ended leaves the
    // game-over screen at once.
    if (Held(state, Button::Z)) LeaveGameOver(state);
  }
}

// Back to front, with the scene and pause the logic left.
void DrawFrame(GameState& state, const AssetTable& assets) {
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
}

}  // namespace

bool RunFrame(GameState& state, const AssetTable& assets) {
  // Escape ends the program before anything of this frame happens, so a game
  // in progress is left exactly as the last presented frame showed it.
  if (IsKeyDown(kKeyEscape) != 0) return false;
  ClearBackBuffer();
  SampleInput(state);
  RunSceneLogic(state, assets);
  DrawFrame(state, assets);
  PresentFrame();
  // Motion comes after the present, so every step of the next frame sees
  // where this one left things. It runs in every scene, paused or not.
  MoveAngel(state);
  MoveCoins(state);
  MoveProjectiles(state.ProjectilePool);
  LatchButtons(state);
  return PumpMessages() == 0;
}
