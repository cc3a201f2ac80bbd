// The constants the game's sine, cosine and arctangent are built on
// (src/state/trig_tables.h), worked out afresh with MPFR at 2,000 bits: the
// generator prints them as the header's text, the tables' test holds the
// header to them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trigconst {

struct DoubleDouble {
  double hi;
  double lo;
};

struct Constants {
  // Words 1.. hold the bits of 2/pi after the point, most significant first;
  // word 0 is zero, so that a window may start before the point.
  std::vector<std::uint64_t> two_over_pi_words;
  double two_over_pi;
  // pi/2 as four 24-bit pieces and a 53-bit rest.
  std::array<double, 5> pio2_pieces;
  // pi/2 as two 33-bit pieces and a 53-bit rest.
  std::array<double, 3> pio2_short;
  DoubleDouble pio2;
  DoubleDouble pi;
  double pi_over_4;
  double three_pi_over_4;
  // atan(i / kAtanSteps) for i = 0 .. kAtanSteps.
  std::vector<DoubleDouble> atan_table;
};

inline constexpr int kTwoOverPiWords = 20;
inline constexpr int kAtanSteps = 512;

Constants ExactConstants();

// The header's text: what the generator prints and what is checked in.
std::string HeaderText(const Constants& constants);

}  // namespace trigconst
