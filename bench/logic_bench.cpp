// Frame logic over the headless backend: what one frame of the game costs when
// nothing is shown, for a typical game and for every pool full at once.
//
// The headless backend records nothing here, so a drawing or sound call costs
// what the game pays to make it, not what a screen or a mixer would.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "full_load.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "player/projectiles.h"
#include "shell/run_frame.h"
#include "sim/simulation.h"
#include "typical_play.h"

namespace {

constexpr std::uint32_t kSeed = 20240601;

// Ten seconds of play per timed run: long enough to take in a wave arriving,
// halting, firing and leaving.
constexpr std::int64_t kSegmentFrames = 600;

// The game started over the headless backend, recording nothing.
std::unique_ptr<sim::Session> StartSession() {
  auto session = std::make_unique<sim::Session>(kSeed);
  session->Begin(false);
  headless::RecordNothing();
  return session;
}

int LiveEnemies(const GameState& state) {
  int live = 0;
  for (const Enemy& e : state.EnemyPool) live += e.kind != 0 ? 1 : 0;
  return live;
}

int LiveProjectiles(const GameState& state) {
  int live = 0;
  for (const Projectile& p : state.ProjectilePool) live += p.kind != ProjectileKind::kFree ? 1 : 0;
  return live;
}

int LiveCoins(const GameState& state) {
  int live = 0;
  for (const Coin& c : state.CoinPool) live += c.tier != 0 ? 1 : 0;
  return live;
}

// How full the pools were when the last timed frame ended, so a reader can see
// the load held through the frame.
void ReportPools(benchmark::State& run, const GameState& state) {
  run.counters["enemies"] = LiveEnemies(state);
  run.counters["projectiles"] = LiveProjectiles(state);
  run.counters["coins"] = LiveCoins(state);
}

// A scripted game, half-way through band 3: each timed run plays the same ten
// seconds from the same snapshot. items_per_second is frames per second.
void BM_FrameTypical(benchmark::State& run) {
  auto session = StartSession();
  GameState& state = session->State();
  const std::int64_t climbed = PlayToMidBand3(state, session->Assets());
  if (climbed < 0) {
    run.SkipWithError("the scripted game left play before mid-band 3");
    return;
  }
  const auto snapshot = std::make_unique<GameState>(state);
  for (auto _ : run) {
    run.PauseTiming();
    state = *snapshot;
    SeedRandom(kSeed);
    run.ResumeTiming();
    if (!PlayScript(state, session->Assets(), climbed, kSegmentFrames)) {
      run.SkipWithError("the scripted game left play during the timed segment");
      return;
    }
  }
  run.SetItemsProcessed(run.iterations() * kSegmentFrames);
  ReportPools(run, state);
}
BENCHMARK(BM_FrameTypical)->Unit(benchmark::kMillisecond);

// One whole frame (RunFrame) from the full-load state, put back before each
// timed frame. `hp` decides whether the enemies stand or all fall.
void FullLoadFrame(benchmark::State& run, int hp) {
  auto session = StartSession();
  GameState& state = session->State();
  MakeFullLoad(state, hp);
  const auto prepared = std::make_unique<GameState>(state);
  for (auto _ : run) {
    run.PauseTiming();
    state = *prepared;
    SeedRandom(kSeed);
    run.ResumeTiming();
    RunFrame(state, session->Assets());
  }
  ReportPools(run, state);
}

// The worst case: all 64 enemies stand through the 64 x 512 hit pass.
void BM_FrameFullLoad(benchmark::State& run) { FullLoadFrame(run, kStandingHp); }
BENCHMARK(BM_FrameFullLoad)->Unit(benchmark::kMicrosecond);

// Everything at once and every enemy falls in the frame: 64 bursts of coins
// into a full coin pool, 64 rings into a full effect pool.
void BM_FrameFullLoadAllFall(benchmark::State& run) { FullLoadFrame(run, kFallingHp); }
BENCHMARK(BM_FrameFullLoadAllFall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
