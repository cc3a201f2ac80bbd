/*
 * Tries seeds from 1 upward until the first RandomUpTo(7) draw matches a wanted pattern, labels
 * traces, and checks a spawned enemy against its table entry after one step.
 */
#include "wave_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/platform.h"

namespace wavetest {

void NextWaveDraws(int pattern) {
  for (std::uint32_t seed = 1;; ++seed) {
    SeedRandom(seed);
    if (RandomUpTo(7) == pattern) {
      // Reseeds, since the probe consumed the draw the wave step must make.
      SeedRandom(seed);
      return;
    }
  }
}

std::string Where(int band, int pattern) {
  return "band " + std::to_string(band) + " pattern " + std::to_string(pattern);
}

void ExpectArrived(const Enemy& e, const WaveEntry& w) {
  EXPECT_EQ(e.kind, KindNumber(w.kind));
  EXPECT_EQ(e.hp, w.hp);
  EXPECT_EQ(e.heading, w.heading);
  EXPECT_EQ(e.speed, w.speed);
  EXPECT_DOUBLE_EQ(e.x, w.x + std::cos(w.heading) * w.speed);
  EXPECT_DOUBLE_EQ(e.y, w.y + std::sin(w.heading) * w.speed);
  EXPECT_EQ(e.age, 1);
}

}  // namespace wavetest
