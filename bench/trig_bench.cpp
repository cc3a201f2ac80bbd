// The game's Sin, Cos, SinCos and Atan2 beside glibc's sin, cos, sincos and
// atan2, on the same arguments: 4,096 of them drawn once (tools/trig/
// trig_inputs.h) and cycled through, so each timed call is one call, its
// argument's load and the sum that keeps the result alive.
// Arguments: 0, headings as enemies aim them (within a few turns of zero);
// 1, a turning enemy's heading for ages up to 2^24 frames (three days of
// one enemy's life, up to 3.5e5); 2, for any age an int holds (up to 4.4e7,
// past what play reaches); Atan2's, the coordinate differences of play.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "state/trig.h"
#include "trig/trig_inputs.h"

namespace {

constexpr int kCount = 4096;

const std::vector<double>& Headings(int family) {
  static const std::vector<double> aimed = [] {
    triginputs::SplitMix64 g(1);
    std::vector<double> v;
    for (int i = 0; i < kCount; ++i) v.push_back(triginputs::AimedHeading(g));
    return v;
  }();
  static const std::vector<double> turns = [] {
    triginputs::SplitMix64 g(2);
    std::vector<double> v;
    for (int i = 0; i < kCount; ++i) {
      const double age = static_cast<double>(g.Next() >> 40);  // below 2^24
      v.push_back(std::floor(age / 8) * 27 * kPi / 512);
    }
    return v;
  }();
  static const std::vector<double> any_age = [] {
    triginputs::SplitMix64 g(2);
    std::vector<double> v;
    for (int i = 0; i < kCount; ++i) v.push_back(triginputs::TurningHeading(g));
    return v;
  }();
  return family == 0 ? aimed : family == 1 ? turns : any_age;
}

const std::vector<double>& Coordinates() {
  static const std::vector<double> v = [] {
    triginputs::SplitMix64 g(3);
    std::vector<double> c;
    for (int i = 0; i < 2 * kCount; ++i) c.push_back(triginputs::CoordinateDifference(g));
    return c;
  }();
  return v;
}

template <double (*F)(double)>
void BM_One(benchmark::State& state) {
  const std::vector<double>& x = Headings(static_cast<int>(state.range(0)));
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    sum += F(x[static_cast<std::size_t>(i)]);
    i = (i + 1) & (kCount - 1);
  }
  benchmark::DoNotOptimize(sum);
}

double GameSin(double x) { return Sin(x); }
double GameCos(double x) { return Cos(x); }
double GlibcSin(double x) { return std::sin(x); }
double GlibcCos(double x) { return std::cos(x); }

void BM_GameSinCos(benchmark::State& state) {
  const std::vector<double>& x = Headings(static_cast<int>(state.range(0)));
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    double s, c;
    SinCos(x[static_cast<std::size_t>(i)], s, c);
    sum += s + c;
    i = (i + 1) & (kCount - 1);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_GlibcSinCos(benchmark::State& state) {
  const std::vector<double>& x = Headings(static_cast<int>(state.range(0)));
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    double s, c;
    ::sincos(x[static_cast<std::size_t>(i)], &s, &c);
    sum += s + c;
    i = (i + 1) & (kCount - 1);
  }
  benchmark::DoNotOptimize(sum);
}

template <double (*F)(double, double)>
void BM_Two(benchmark::State& state) {
  const std::vector<double>& c = Coordinates();
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    sum += F(c[static_cast<std::size_t>(2 * i)], c[static_cast<std::size_t>(2 * i + 1)]);
    i = (i + 1) & (kCount - 1);
  }
  benchmark::DoNotOptimize(sum);
}

double GameAtan2(double y, double x) { return Atan2(y, x); }
double GlibcAtan2(double y, double x) { return std::atan2(y, x); }

}  // namespace

BENCHMARK(BM_One<GameSin>)->Name("Sin/game")->DenseRange(0, 2);
BENCHMARK(BM_One<GlibcSin>)->Name("Sin/glibc")->DenseRange(0, 2);
BENCHMARK(BM_One<GameCos>)->Name("Cos/game")->DenseRange(0, 2);
BENCHMARK(BM_One<GlibcCos>)->Name("Cos/glibc")->DenseRange(0, 2);
BENCHMARK(BM_GameSinCos)->Name("SinCos/game")->DenseRange(0, 2);
BENCHMARK(BM_GlibcSinCos)->Name("SinCos/glibc")->DenseRange(0, 2);
BENCHMARK(BM_Two<GameAtan2>)->Name("Atan2/game");
BENCHMARK(BM_Two<GlibcAtan2>)->Name("Atan2/glibc");

BENCHMARK_MAIN();
