/*
 * Works out pi, pi/2, 2/pi, their split pieces and a table of arctangents with MPFR at 2,000 bits,
 * rounds each to doubles, and prints them as C++ header text. ExactConstants fills a Constants
 * value, and HeaderText only formats it, writing doubles with %a so that the printed literals hold
 * the exact bits. Big wraps one MPFR number, so each temporary is freed on every path out of its
 * scope.
 */
#include "trig/exact_constants.h"

#include <mpfr.h>

#include <cstdio>

namespace trigconst {
namespace {

// The precision of every Big; rounding happens only when a value is taken out as a double.
constexpr mpfr_prec_t kBits = 2000;

// A number held at 2,000 bits, freed when it goes out of scope.
class Big {
 public:
  Big() { mpfr_init2(value_, kBits); }
  ~Big() { mpfr_clear(value_); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// `value` rounded to nearest at `bits` bits, as a double.
double RoundTo(mpfr_ptr value, mpfr_prec_t bits) {
  // Rounding first to `bits` bits leaves at most 53 significant bits, so the conversion to double
  // that follows adds no second rounding.
  mpfr_t rounded;
  mpfr_init2(rounded, bits);
  mpfr_set(rounded, value, MPFR_RNDN);
  const double result = mpfr_get_d(rounded, MPFR_RNDN);
  mpfr_clear(rounded);
  return result;
}

// hi is the nearest double, and lo is the nearest double to what hi missed, so hi + lo carries
// about twice the bits of one double.
DoubleDouble Split(mpfr_ptr value) {
  Big rest;
  const double hi = mpfr_get_d(value, MPFR_RNDN);
  mpfr_sub_d(rest.get(), value, hi, MPFR_RNDN);
  return {hi, mpfr_get_d(rest.get(), MPFR_RNDN)};
}

std::string Hex(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

}  // namespace

Constants ExactConstants() {
  Constants c;
  Big pi, pio2, two_over_pi, scratch;
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  mpfr_div_2ui(pio2.get(), pi.get(), 1, MPFR_RNDN);
  mpfr_ui_div(two_over_pi.get(), 2, pi.get(), MPFR_RNDN);

  // The bits of 2/pi: multiply the fraction by 2^64 and take the integer
  // part, word by word.
  c.two_over_pi_words.assign(kTwoOverPiWords, 0);
  // 2/pi is below 1, so its integer part is zero: word 0 stays zero while the loop fills words 1
  // to 19 with the next 64 bits each.
  mpfr_set(scratch.get(), two_over_pi.get(), MPFR_RNDN);
  for (int word = 1; word < kTwoOverPiWords; ++word) {
    // Shifting by 64 moves the next 64 bits before the point, where floor takes them; mpfr_frac at
    // the end of the loop drops them again before the next word.
    mpfr_mul_2ui(scratch.get(), scratch.get(), 64, MPFR_RNDN);
    Big whole;
    mpfr_floor(whole.get(), scratch.get());
    std::uint64_t bits = 0;
    for (int half = 0; half < 2; ++half) {  // mpfr_get_ui may be 32 bits wide
      Big part;
      // Half 0 divides by 2^32 to take the upper 32 bits, then subtracts them times 2^32 from
      // whole, so half 1, divided by 2^0, reads the lower 32 bits.
      mpfr_div_2ui(part.get(), whole.get(), half == 0 ? 32 : 0, MPFR_RNDN);
      mpfr_floor(part.get(), part.get());
      if (half == 0) {
        bits = static_cast<std::uint64_t>(mpfr_get_ui(part.get(), MPFR_RNDZ)) << 32;
        mpfr_mul_2ui(part.get(), part.get(), 32, MPFR_RNDN);
        mpfr_sub(whole.get(), whole.get(), part.get(), MPFR_RNDN);
      } else {
        bits |= static_cast<std::uint64_t>(mpfr_get_ui(part.get(), MPFR_RNDZ));
      }
    }
    c.two_over_pi_words[static_cast<std::size_t>(word)] = bits;
    mpfr_frac(scratch.get(), scratch.get(), MPFR_RNDN);
  }
  c.two_over_pi = mpfr_get_d(two_over_pi.get(), MPFR_RNDN);

  mpfr_set(scratch.get(), pio2.get(), MPFR_RNDN);
  for (std::size_t i = 0; i < c.pio2_pieces.size(); ++i) {
    // Each piece is what remains of pi/2 rounded to 24 bits, except the last at 53; subtracting it
    // at 2,000 bits leaves the next remainder exactly, so the five pieces sum to pi/2 far more
    // closely than one double can.
    const double piece = RoundTo(scratch.get(), i + 1 < c.pio2_pieces.size() ? 24 : 53);
    c.pio2_pieces[i] = piece;
    mpfr_sub_d(scratch.get(), scratch.get(), piece, MPFR_RNDN);
  }
  mpfr_set(scratch.get(), pio2.get(), MPFR_RNDN);
  for (std::size_t i = 0; i < c.pio2_short.size(); ++i) {
    // Same scheme with 33-bit pieces: 33, 33, then 53.
    const double piece = RoundTo(scratch.get(), i + 1 < c.pio2_short.size() ? 33 : 53);
    c.pio2_short[i] = piece;
    mpfr_sub_d(scratch.get(), scratch.get(), piece, MPFR_RNDN);
  }
  c.pio2 = Split(pio2.get());
  c.pi = Split(pi.get());
  // Dividing by 4 and multiplying by 3 at 2,000 bits means 3pi/4 is rounded to a double once, not
  // built from the rounded pi/4.
  mpfr_div_2ui(scratch.get(), pi.get(), 2, MPFR_RNDN);
  c.pi_over_4 = mpfr_get_d(scratch.get(), MPFR_RNDN);
  mpfr_mul_ui(scratch.get(), scratch.get(), 3, MPFR_RNDN);
  c.three_pi_over_4 = mpfr_get_d(scratch.get(), MPFR_RNDN);

  // i runs to kAtanSteps inclusive, so the table holds 513 entries, from atan(0) = 0 to atan(1) =
  // pi/4.
  for (int i = 0; i <= kAtanSteps; ++i) {
    mpfr_set_ui(scratch.get(), static_cast<unsigned long>(i), MPFR_RNDN);
    mpfr_div_ui(scratch.get(), scratch.get(), kAtanSteps, MPFR_RNDN);
    mpfr_atan(scratch.get(), scratch.get(), MPFR_RNDN);
    c.atan_table.push_back(Split(scratch.get()));
  }
  return c;
}

std::string HeaderText(const Constants& c) {
  std::string out;
  char line[160];
  out +=
      "// The constants under the game's sine, cosine and arctangent (trig.cpp),\n"
      "// printed by tools/trig/corvanet-trig-constants from 2,000-bit MPFR values;\n"
      "// the tables' test holds this file to them. Not for any other use.\n"
      "#pragma once\n\n"
      "#include <cstdint>\n\n"
      "namespace trig_tables {\n\n"
      "// 2/pi rounded to nearest: the quadrant's first guess.\n";
  out += "inline constexpr double kTwoOverPi = " + Hex(c.two_over_pi) + ";\n\n";
  out +=
      "// pi/2 = sum of these, to 2^-150: four pieces of 24 bits, so that k * piece\n"
      "// is exact for k < 2^29, and the rest to 53 bits.\n"
      "inline constexpr double kPio2Pieces[5] = {\n";
  // One piece per line in the arrays' order, matching the counts 5 and 3 written in the
  // declarations.
  for (double piece : c.pio2_pieces) out += "    " + Hex(piece) + ",\n";
  out +=
      "};\n\n"
      "// pi/2 = sum of these, to 2^-119: two pieces of 33 bits, so that k * piece\n"
      "// is exact for k < 2^20, and the rest to 53 bits.\n"
      "inline constexpr double kPio2Short[3] = {\n";
  for (double piece : c.pio2_short) out += "    " + Hex(piece) + ",\n";
  out += "};\n\n// pi/2 and pi as unevaluated sums hi + lo; pi/4 and 3pi/4 rounded.\n";
  out += "inline constexpr double kPio2Hi = " + Hex(c.pio2.hi) + ";\n";
  out += "inline constexpr double kPio2Lo = " + Hex(c.pio2.lo) + ";\n";
  out += "inline constexpr double kPiHi = " + Hex(c.pi.hi) + ";\n";
  out += "inline constexpr double kPiLo = " + Hex(c.pi.lo) + ";\n";
  out += "inline constexpr double kPiOver4 = " + Hex(c.pi_over_4) + ";\n";
  out += "inline constexpr double kThreePiOver4 = " + Hex(c.three_pi_over_4) + ";\n\n";
  out +=
      "// The bits of 2/pi after the point, 64 to a word, most significant first,\n"
      "// after one word of zeros: enough for the largest double's reduction.\n"
      "inline constexpr std::uint64_t kTwoOverPiBits[" +
      std::to_string(c.two_over_pi_words.size()) + "] = {\n";
  // Three words per line, so 20 words give six full lines and one line of two.
  for (std::size_t i = 0; i < c.two_over_pi_words.size(); i += 3) {
    out += "   ";
    for (std::size_t j = i; j < i + 3 && j < c.two_over_pi_words.size(); ++j) {
      // %016llx pads each word to 16 hex digits with leading zeros, so every word has the same
      // width.
      std::snprintf(line, sizeof line, " 0x%016llxull,",
                    static_cast<unsigned long long>(c.two_over_pi_words[j]));
      out += line;
    }
    out += "\n";
  }
  out += "};\n\n";
  // The step count and the array size come from kAtanSteps and the table itself, so the header
  // follows a change to either.
  out += "// atan(i / " + std::to_string(kAtanSteps) +
         ") as hi + lo, for i = 0 .. " + std::to_string(kAtanSteps) + ".\n";
  out += "inline constexpr int kAtanSteps = " + std::to_string(kAtanSteps) + ";\n";
  out += "inline constexpr double kAtanTable[" + std::to_string(c.atan_table.size()) + "][2] = {\n";
  for (const DoubleDouble& entry : c.atan_table) {
    out += "    {" + Hex(entry.hi) + ", " + Hex(entry.lo) + "},\n";
  }
  out += "};\n\n}  // namespace trig_tables\n";
  return out;
}

}  // namespace trigconst
