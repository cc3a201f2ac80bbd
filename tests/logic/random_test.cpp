// RandomUpTo must give the same numbers for a seed on every backend and
// machine: replays and the simulator's recorded games depend on it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/platform.h"

namespace {

// The first outputs of MT19937 for its reference seed 5489.
constexpr std::uint32_t kReference[] = {3499211612u, 581869302u, 3890346734u, 3586334585u,
                                        545404204u};

int Mapped(std::uint32_t r, int n) {
  return static_cast<int>((static_cast<std::uint64_t>(r) * (static_cast<std::uint64_t>(n) + 1)) >> 32);
}

TEST(RandomUpTo, MapsTheGeneratorsOutputIntoTheRange) {
  // n = INT_MAX halves the raw output, so it shows the generator itself.
  SeedRandom(5489);
  for (std::uint32_t r : kReference) EXPECT_EQ(RandomUpTo(INT_MAX), static_cast<int>(r >> 1));

  const int ranges[] = {0, 1, 6, 7, 8, 99, 1000};
  for (int n : ranges) {
    SeedRandom(5489);
    for (std::uint32_t r : kReference) {
      const int value = RandomUpTo(n);
      EXPECT_EQ(value, Mapped(r, n)) << "n " << n;
      EXPECT_GE(value, 0);
      EXPECT_LE(value, n);
    }
  }
  // Spot values worked by hand: 3499211612 * 100 / 2^32 = 81.47.
  SeedRandom(5489);
  EXPECT_EQ(RandomUpTo(99), 81);
  EXPECT_EQ(RandomUpTo(99), 13);  // 581869302 * 100 / 2^32 = 13.55
}

TEST(RandomUpTo, TheTenThousandthOutputMatchesTheReference) {
  SeedRandom(5489);
  for (int i = 0; i < 9999; ++i) RandomUpTo(INT_MAX);
  EXPECT_EQ(RandomUpTo(INT_MAX), static_cast<int>(4123659995u >> 1));
}

TEST(RandomUpTo, ReseedingRepeatsTheSequenceAndSeedsDiffer) {
  int first[20], again[20], other[20];
  SeedRandom(1);
  for (int& v : first) v = RandomUpTo(1000000);
  SeedRandom(1);
  for (int& v : again) v = RandomUpTo(1000000);
  SeedRandom(2);
  for (int& v : other) v = RandomUpTo(1000000);
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(again)));
  EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(other)));
}

TEST(RandomUpTo, ZeroRangeAlwaysGivesZero) {
  SeedRandom(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RandomUpTo(0), 0);
}

}  // namespace
