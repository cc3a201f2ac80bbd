// Where the full-load frame's time goes: each step of the frame on its own,
// from the same full-load state, over the headless backend.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "draw_steps.h"
#include "enemies/behaviours.h"
#include "enemies/culling.h"
#include "enemies/damage.h"
#include "full_load.h"
#include "loot/coins.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "player/projectiles.h"
#include "sim/simulation.h"

namespace {

constexpr std::uint32_t kSeed = 20240601;

using Step = void (*)(GameState&, const AssetTable&);

struct NamedStep {
  const char* name;
  Step step;
};

// The heavy passes of a frame in RunFrame's order; the small fixed steps
// (steering, charge, progress, clamp) are left out.
constexpr NamedStep kSteps[] = {
    {"UpdateEnemies", [](GameState& s, const AssetTable& a) { UpdateEnemies(s, a); }},
    {"AgeProjectiles", [](GameState& s, const AssetTable& a) { AgeProjectiles(s, a); }},
    {"CollectCoins", [](GameState& s, const AssetTable& a) { CollectCoins(s, a); }},
    {"HitEnemies", [](GameState& s, const AssetTable& a) { HitEnemies(s, a); }},
    {"Cull", [](GameState& s, const AssetTable&) {
       CullProjectiles(s.ProjectilePool);
       CullCoins(s.CoinPool);
       CullEnemies(s.EnemyPool);
     }},
    {"Drawing", [](GameState& s, const AssetTable& a) { DrawOneFrame(s, a); }},
    {"MoveCoins", [](GameState& s, const AssetTable&) { MoveCoins(s); }},
    {"MoveProjectiles", [](GameState& s, const AssetTable&) { MoveProjectiles(s.ProjectilePool); }},
};

void FullLoadStep(benchmark::State& run, Step step) {
  sim::Session session(kSeed);
  session.Begin(false);
  headless::RecordNothing();
  GameState& state = session.State();
  MakeFullLoad(state, kStandingHp);
  const auto prepared = std::make_unique<GameState>(state);
  for (auto _ : run) {
    run.PauseTiming();
    state = *prepared;
    SeedRandom(kSeed);
    run.ResumeTiming();
    step(state, session.Assets());
  }
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const NamedStep& named : kSteps) {
    const std::string name = std::string("BM_FullLoadStep/") + named.name;
    benchmark::RegisterBenchmark(name.c_str(), FullLoadStep, named.step)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
