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
#include "shell/scenes.h"
#include "shell/sky.h"
#include "state/input.h"
#include "storage/record_file.h"

void StartUp(GameState& state, AssetTable& assets, std::uint32_t seed) {
  SeedRandom(seed);
  LoadAssets(assets);
  InitGameState(state);
  SelectBackBuffer();
}

namespace {

// One frame of unpaused play, step by step. True when a bullet took the last
// life in this frame.
bool RunPlayLogic(GameState& state, const AssetTable& assets) {
  if (!LastLifeLost(state)) {
    SteerAngel(state);
    UpdateCharge(state, assets);
  }
  PlayChargeLevelSound(state, assets);
  SpawnWave(state);
  UpdateEnemies(state, assets);
  UpdateInvincibility(state);
  const bool gameLost = AgeProjectiles(state, assets);
  if (!LastLifeLost(state)) CollectCoins(state, assets);
  ClampAngel(state);
  HitEnemies(state, assets);
  CullProjectiles(state.ProjectilePool);
  CullCoins(state.CoinPool);
  CullEnemies(state.EnemyPool);
  CheckExtend(state, assets);
  UpdateProgress(state);
  return gameLost;
}

// Exactly one branch per frame. A scene or pause set by a step of the play
// logic does not cut the rest of that list short.
void RunSceneLogic(GameState& state, const AssetTable& assets, FrameOutcome& outcome) {
  if (state.scene == Scene::kTitle) {
    if (PressedThisFrame(state, Button::kZ)) {
      StartNewGame(state, assets);
      outcome.gameStarted = true;
    }
  } else if (state.scene == Scene::kPlay && state.paused != 0) {
    HandlePause(state);
    outcome.gameQuit = state.scene == Scene::kTitle;
  } else if (state.scene == Scene::kPlay) {
    outcome.gameLost = RunPlayLogic(state, assets);
  } else if (state.scene == Scene::kGameOver) {
    // Held, not pressed: a charge still held when the game ended leaves the
    // game-over screen at once.
    if (Held(state, Button::kZ)) LeaveGameOver(state);
  }
}

}  // namespace

void DrawFrame(const GameState& state, const AssetTable& assets) {
  DrawSky(state);
  DrawClouds(state, assets);
  DrawStageFade(state);
  if (state.scene == Scene::kTitle) {
    DrawTitle(assets);
  } else {
    DrawAngel(state, assets);
    DrawEnemies(state, assets);
    DrawCoins(state.CoinPool, assets);
    DrawEffects(state, assets);
    DrawProjectiles(state.ProjectilePool, assets);
    DrawExtendCaption(state, assets);
  }
  if (state.paused != 0) DrawCaption(assets, kPauseCaption);
  if (state.scene == Scene::kPlay) DrawStageCaption(state, assets);
  DrawHud(state, assets);
  if (state.scene == Scene::kGameOver) DrawCaption(assets, kGameOverCaption);
}

void AdvanceDrawnFrame(GameState& state, const AssetTable& assets) {
  ScrollClouds(state);
  SwitchSky(state);
  if (state.scene != Scene::kTitle) AgeEffects(state);
  if (state.scene == Scene::kPlay) {
    AdvanceStageFade(state);
    RaiseStage(state, assets);
  }
  RecordHudDigits(state);
}

bool RunFrame(GameState& state, const AssetTable& assets) {
  FrameOutcome outcome;
  return RunFrame(state, assets, outcome);
}

bool RunFrame(GameState& state, const AssetTable& assets, FrameOutcome& outcome) {
  outcome = FrameOutcome{};
  // Escape ends the program before anything of this frame happens, so a game
  // in progress is left exactly as the last presented frame showed it.
  if (IsKeyDown(kKeyEscape) != 0) return false;
  ClearBackBuffer();
  SampleInput(state);
  RunSceneLogic(state, assets, outcome);
  // The one place the game writes to disk: the final score, as the last hit
  // left it, before the frame is drawn.
  if (outcome.gameLost) outcome.newRecord = UpdateRecordFile(state.score);
  // Drawing only reads; what lives by drawn frames steps on once it is drawn,
  // before the present, so a stage rise's sound starts with its frame.
  DrawFrame(state, assets);
  AdvanceDrawnFrame(state, assets);
  PresentFrame();
  // Motion comes after the present, so every step of the next frame sees
  // where this one left things. It runs in every scene, paused or not.
  MoveAngel(state);
  MoveCoins(state);
  MoveProjectiles(state.ProjectilePool);
  LatchButtons(state);
  return PumpMessages() == 0;
}
