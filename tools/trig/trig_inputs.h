// Arguments for the game's sine, cosine and arctangent as play makes them,
// and a few the game never makes, from a fixed integer generator
// (splitmix64), so that every machine draws the same ones: the one-table
// test hashes the functions over them, the accuracy program holds them
// against MPFR. Never the standard library's distributions, which differ
// from one library to the next.
#pragma once

#include <cstdint>
#include <cstring>

#include "state/game_state.h"
#include "state/trig.h"

namespace triginputs {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // An integer in [0, n), n <= 2^32.
  std::int64_t Below(std::int64_t n) {
    return static_cast<std::int64_t>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
  }

 private:
  std::uint64_t state_;
};

inline double FromBits(std::uint64_t bits) {
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// A coordinate difference in [-640, 640] with 32 bits after the point: an
// integer times a power of two, so it is exact, whatever the build.
inline double CoordinateDifference(SplitMix64& g) {
  const std::int64_t steps = static_cast<std::int64_t>(g.Next() % (1280ull << 32)) - (640ll << 32);
  return static_cast<double>(steps) * 0x1p-32;
}

// Any finite double, every exponent as likely: sign, exponent and fraction
// drawn apart, subnormals and zeros among them.
inline double AnyFinite(SplitMix64& g) {
  const std::uint64_t bits = g.Next();
  const std::uint64_t exponent = (bits >> 52) % 2047;  // 2047 (inf, NaN) never
  return FromBits((bits & 0x800fffffffffffffull) | (exponent << 52));
}

// A heading the enemies aim: the angle to the angel (Atan2 of a coordinate
// difference) plus a few units of one of the volleys' steps, pi/2 to pi/256.
inline double AimedHeading(SplitMix64& g) {
  static constexpr double kUnits[] = {kPi / 2, kPi / 4, kPi / 6, kPi / 16, kPi / 128, kPi / 256};
  const double dy = CoordinateDifference(g);
  const double dx = CoordinateDifference(g);
  const double unit = kUnits[g.Below(6)];
  const double units = static_cast<double>(g.Below(33) - 16);
  return Atan2(dy, dx) + units * unit;
}

// A turning enemy's heading, (age / 8) 27 pi / 512, for any age an int
// holds: up to about 4.4e7.
inline double TurningHeading(SplitMix64& g) {
  const std::int64_t age = static_cast<std::int64_t>(g.Next() >> 33);
  return static_cast<double>(age / 8) * 27 * kPi / 512;
}

// Within a few units in the last place of k pi/2 for k up to 2^30, where
// the argument reduction loses the most bits.
inline double NearQuarterTurn(SplitMix64& g) {
  constexpr double kPio2Hi = 0x1.921fb54442d18p+0;
  constexpr double kPio2Lo = 0x1.1a62633145c07p-54;
  const std::int64_t top = g.Below(1ll << 30);
  const std::int64_t shift = g.Below(30);  // apart: operands have no order
  const double k = static_cast<double>((top >> shift) + 1);
  const double near = k * kPio2Hi + k * kPio2Lo;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &near, sizeof bits);
  return FromBits(bits + static_cast<std::uint64_t>(g.Below(9) - 4));
}

// Uniform over [-2^30, 2^30] at 2^-22 steps: the medium reduction's range
// and past it.
inline double Medium(SplitMix64& g) {
  return static_cast<double>(static_cast<std::int64_t>(g.Next() >> 11) - (1ll << 52)) * 0x1p-22;
}

}  // namespace triginputs
