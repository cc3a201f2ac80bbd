// The full-load frame through the SDL backend on SDL's software renderer: no
// GPU, as on a machine that has none. The window is SDL's offscreen one, so
// the present copies the picture into the window's buffer and goes no further.
//
// The pacing wait after the present is switched off, so a timed frame is the
// frame's own work; vsync is off for the same reason.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "draw_steps.h"
#include "full_load.h"
#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"
#include "shell/run_frame.h"

namespace {

constexpr std::uint32_t kSeed = 20240601;

GameState state;
AssetTable assets;

std::unique_ptr<GameState> FullLoad() {
  InitGameState(state);
  MakeFullLoad(state, kStandingHp);
  return std::make_unique<GameState>(state);
}

void LabelRenderer(benchmark::State& run) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl_backend::Renderer(), &info) == 0) run.SetLabel(info.name);
}

// The argument: 1 draws plain pictures from their encoded tiles straight into
// the window's image, as the game does; 0 sends every picture through the
// renderer, as the game did before.
void ChooseTileBlits(const benchmark::State& run) { sdl_backend::AllowTileBlits(run.range(0) != 0); }

// A whole frame: logic, drawing and present, as the game runs it.
void BM_SdlFrameFullLoad(benchmark::State& run) {
  ChooseTileBlits(run);
  const auto prepared = FullLoad();
  for (auto _ : run) {
    run.PauseTiming();
    state = *prepared;
    SeedRandom(kSeed);
    run.ResumeTiming();
    RunFrame(state, assets);
  }
  LabelRenderer(run);
}
BENCHMARK(BM_SdlFrameFullLoad)->ArgName("tiles")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The drawing steps and the present of `prepared`, put back before every
// timed frame, outside the timing.
void TimeDrawing(benchmark::State& run, const GameState& prepared) {
  for (auto _ : run) {
    run.PauseTiming();
    state = prepared;
    run.ResumeTiming();
    DrawOneFrame(state, assets);
  }
  LabelRenderer(run);
}

// The drawing steps and the present alone, over the same state.
void BM_SdlDrawFullLoad(benchmark::State& run) {
  ChooseTileBlits(run);
  const auto prepared = FullLoad();
  TimeDrawing(run, *prepared);
}
BENCHMARK(BM_SdlDrawFullLoad)->ArgName("tiles")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Lighter frames, as most of a game's are. The title: the sky, its clouds,
// the title picture and the HUD.
void BM_SdlDrawTitle(benchmark::State& run) {
  ChooseTileBlits(run);
  InitGameState(state);
  const auto prepared = std::make_unique<GameState>(state);
  TimeDrawing(run, *prepared);
}
BENCHMARK(BM_SdlDrawTitle)->ArgName("tiles")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Play at rank 4000 (stage 2) after 400 frames with no key held, as the
// page's reference frames show it: the enemies of that rank, their aimed
// bullets and the coins they dropped.
void BM_SdlDrawInPlay(benchmark::State& run) {
  ChooseTileBlits(run);
  InitGameState(state);
  state.scene = Scene::kPlay;
  state.lives = 2;
  state.playerX = 200;
  state.playerY = 240;
  state.progressTimer = 1;
  state.nextExtendScore = 10000;
  state.progress = 4000;
  state.stage = 2;
  SeedRandom(kSeed);
  for (int frame = 0; frame < 400; ++frame) RunFrame(state, assets);
  const auto prepared = std::make_unique<GameState>(state);
  TimeDrawing(run, *prepared);
}
BENCHMARK(BM_SdlDrawInPlay)->ArgName("tiles")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Names given in the environment win, so the same frame can be timed on
  // another driver or renderer.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // SDL's software renderer drawing into a plain window image, as the game
  // sets it up where there is no GPU; batched, as the game's renderer is.
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  setenv("SDL_RENDER_BATCHING", "1", 0);
  setenv("SDL_RENDER_VSYNC", "0", 0);
  // The game loads from ./data/.
  if (chdir(CORVANET_SOURCE_DIR) != 0) {
    std::perror(CORVANET_SOURCE_DIR);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  SetWindowedMode(true);
  SetWindowCaption(kWindowCaption);
  if (InitPlatform() != 0) {
    std::fprintf(stderr, "InitPlatform failed: %s\n", SDL_GetError());
    return 1;
  }
  StartUp(state, assets, kSeed);
  sdl_backend::SetPacing(false);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutdownPlatform();
  return 0;
}
