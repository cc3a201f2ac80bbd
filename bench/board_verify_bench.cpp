// Verifying runs as the board does: each signed replay in the folder given
// by --replays=DIR (made by `corvanet-sim --key`) re-played in a child
// `corvanet-board check` under the default limits, one after another; and
// the same re-play in this process alone, to show what the child costs.
// Times are wall times (the child's work is not this process's CPU time);
// the counters add the child's CPU time from getrusage.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/replay_run.h"
#include "board/verifier.h"
#include "replay/replay_text.h"
#include "replay/replay_verdict.h"

namespace {

std::vector<std::string>& Replays() {
  static std::vector<std::string> replays;
  return replays;
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Frames and CPU seconds (this process and its waited-for children) per run.
void Count(benchmark::State& state, std::int64_t frames, double cpuBefore) {
  const double cpu = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
  const double runs = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["frames_per_run"] = static_cast<double>(frames) / runs;
  state.counters["cpu_ms_per_run"] = 1000 * cpu / runs;
  state.counters["runs_per_cpu_second"] = runs / cpu;
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_VerifyInChild(benchmark::State& state) {
  const std::vector<std::string>& replays = Replays();
  const double cpuBefore = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
  std::int64_t frames = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const Verdict verdict = VerifyInChild(CORVANET_BOARD_PATH, replays[next], VerifyLimits{});
    if (!verdict.verified) {
      state.SkipWithError(("not verified: " + verdict.reason).c_str());
      break;
    }
    frames += verdict.frames;
    next = (next + 1) % replays.size();
  }
  Count(state, frames, cpuBefore);
}
BENCHMARK(BM_VerifyInChild)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReplayInProcess(benchmark::State& state) {
  const std::vector<std::string>& replays = Replays();
  const double cpuBefore = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
  std::int64_t frames = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    Replay replay;
    std::string error;
    if (!ParseReplay(replays[next], "replay", replay, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const ReplayRun run = RunReplay(replay, replay.script.Length());
    if (!FirstMismatch(replay.header, run).empty()) {
      state.SkipWithError("the re-play differs from its header");
      break;
    }
    frames += run.framesRun;
    next = (next + 1) % replays.size();
  }
  Count(state, frames, cpuBefore);
}
BENCHMARK(BM_ReplayInProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--replays=")) folder = arg.substr(10);
  }
  if (folder.empty() || !std::filesystem::is_directory(folder)) {
    std::fputs("usage: corvanet_board_verify_bench --replays=DIR [benchmark options]\n", stderr);
    return 2;
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Replays().push_back(text.str());
  }
  if (Replays().empty()) {
    std::fprintf(stderr, "corvanet_board_verify_bench: no replays in %s\n", folder.c_str());
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
