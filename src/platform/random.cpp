// The one random generator, shared by every backend so that a seed plays the
// same game in the window, the simulator and the tests.
#include <cstdint>
#include <random>

#include "platform/platform.h"

namespace {
std::mt19937 generator;  // default-seeded until SeedRandom; the game always seeds
}

void SeedRandom(std::uint32_t seed) { generator.seed(seed); }

int RandomUpTo(int n) {
  if (n < 0) return 0;  // no range to draw from; the generator is left untouched
  const std::uint64_t r = generator();
  return static_cast<int>((r * (static_cast<std::uint64_t>(n) + 1)) >> 32);
}
