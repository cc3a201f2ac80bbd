// The game's Sin, Cos, SinCos and Atan2 (src/state/trig.h): their constants
// against MPFR, C99's special values, the promises between the functions,
// and the error bound over the game's arguments and the hardest ones.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "state/trig.h"
#include "state/trig_tables.h"
#include "trig/exact_constants.h"
#include "trig/trig_inputs.h"

namespace {

using triginputs::FromBits;

// Comparing bit patterns tells -0.0 from 0.0 and lets NaN results be checked, which == cannot do.
std::uint64_t Bits(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The positive quiet NaN with no payload: any NaN result with another sign or payload fails the
// checks below.
constexpr std::uint64_t kNaNBits = 0x7ff8000000000000ull;

TEST(TrigTables, EveryConstantIsMpfrs) {
  const trigconst::Constants exact = trigconst::ExactConstants();
  for (int i = 0; i < trigconst::kTwoOverPiWords; ++i) {
    EXPECT_EQ(trig_tables::kTwoOverPiBits[i], exact.two_over_pi_words[static_cast<std::size_t>(i)])
        << "word " << i << " of 2/pi";
  }
  EXPECT_EQ(trig_tables::kTwoOverPi, exact.two_over_pi);
  for (std::size_t i = 0; i < exact.pio2_pieces.size(); ++i) {
    EXPECT_EQ(trig_tables::kPio2Pieces[i], exact.pio2_pieces[i]) << "piece " << i;
  }
  for (std::size_t i = 0; i < exact.pio2_short.size(); ++i) {
    EXPECT_EQ(trig_tables::kPio2Short[i], exact.pio2_short[i]) << "short piece " << i;
  }
  EXPECT_EQ(trig_tables::kPio2Hi, exact.pio2.hi);
  EXPECT_EQ(trig_tables::kPio2Lo, exact.pio2.lo);
  EXPECT_EQ(trig_tables::kPiHi, exact.pi.hi);
  EXPECT_EQ(trig_tables::kPiLo, exact.pi.lo);
  EXPECT_EQ(trig_tables::kPiOver4, exact.pi_over_4);
  EXPECT_EQ(trig_tables::kThreePiOver4, exact.three_pi_over_4);
  // Asserted, not expected, so the loop below cannot index past either table when the step counts
  // differ.
  ASSERT_EQ(trig_tables::kAtanSteps, trigconst::kAtanSteps);
  // The bound is inclusive: each table holds kAtanSteps + 1 entries, each a hi and lo pair.
  for (int i = 0; i <= trig_tables::kAtanSteps; ++i) {
    EXPECT_EQ(trig_tables::kAtanTable[i][0], exact.atan_table[static_cast<std::size_t>(i)].hi) << i;
    EXPECT_EQ(trig_tables::kAtanTable[i][1], exact.atan_table[static_cast<std::size_t>(i)].lo) << i;
  }
}

TEST(TrigTables, TheCheckedInHeaderIsTheGeneratorsText) {
  // Comments and layout too: the header is regenerated, never edited.
  FILE* file = std::fopen(CORVANET_SOURCE_DIR "/src/state/trig_tables.h", "rb");
  // Stops the test before it reads from a file that could not be opened.
  ASSERT_NE(file, nullptr);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  EXPECT_EQ(text, trigconst::HeaderText(trigconst::ExactConstants()));
}

// C99 Annex F, and one NaN for every NaN result.
TEST(Trig, SpecialValues) {
  const double pi = 0x1.921fb54442d18p+1, half_pi = 0x1.921fb54442d18p+0;
  const double quarter_pi = 0x1.921fb54442d18p-1, three_quarter_pi = 0x1.2d97c7f3321d2p+1;
  struct Case {
    double y, x, expected;
  };
  const Case atan2_cases[] = {
      {0.0, 0.0, 0.0},          {-0.0, 0.0, -0.0},        {0.0, -0.0, pi},
      {-0.0, -0.0, -pi},        {0.0, 5.0, 0.0},          {-0.0, 5.0, -0.0},
      {0.0, -5.0, pi},          {-0.0, -5.0, -pi},        {3.0, 0.0, half_pi},
      {3.0, -0.0, half_pi},     {-3.0, 0.0, -half_pi},    {-3.0, -0.0, -half_pi},
      {3.0, kInf, 0.0},         {-3.0, kInf, -0.0},       {3.0, -kInf, pi},
      {-3.0, -kInf, -pi},       {kInf, 3.0, half_pi},     {-kInf, -3.0, -half_pi},
      {kInf, kInf, quarter_pi}, {-kInf, kInf, -quarter_pi}, {kInf, -kInf, three_quarter_pi},
      {-kInf, -kInf, -three_quarter_pi}, {1.0, 1.0, quarter_pi}, {-1.0, -1.0, -three_quarter_pi},
      {0.0, kInf, 0.0},         {-0.0, -kInf, -pi},       {kInf, 0.0, half_pi},
  };
  for (const Case& c : atan2_cases) {
    // The expected zeros carry their sign, so Atan2(-0.0, 5.0) must give -0.0, not 0.0.
    EXPECT_EQ(Bits(Atan2(c.y, c.x)), Bits(c.expected)) << "Atan2(" << c.y << ", " << c.x << ")";
  }
  // A NaN in either argument, including a negative NaN as x, must give the one canonical NaN.
  for (const double v : {0.0, 1.0, -kInf, kInf, kNaN}) {
    EXPECT_EQ(Bits(Atan2(kNaN, v)), kNaNBits);
    EXPECT_EQ(Bits(Atan2(v, kNaN)), kNaNBits);
    EXPECT_EQ(Bits(Atan2(v, -kNaN)), kNaNBits);
  }
  EXPECT_EQ(Bits(Sin(0.0)), Bits(0.0));
  EXPECT_EQ(Bits(Sin(-0.0)), Bits(-0.0));
  // 1.0 has only one encoding, so comparing by value is enough here.
  EXPECT_EQ(Cos(0.0), 1.0);
  EXPECT_EQ(Cos(-0.0), 1.0);
  for (const double v : {kInf, -kInf, kNaN, -kNaN}) {
    EXPECT_EQ(Bits(Sin(v)), kNaNBits);
    EXPECT_EQ(Bits(Cos(v)), kNaNBits);
    double s = 0, c = 0;
    SinCos(v, s, c);
    EXPECT_EQ(Bits(s), kNaNBits);
    EXPECT_EQ(Bits(c), kNaNBits);
  }
  // The smallest subnormal: sin x = x, cos x = 1.
  EXPECT_EQ(Sin(FromBits(1)), FromBits(1));
  // The cosine of a negative subnormal must round to exactly 1.0, the sign having no effect.
  EXPECT_EQ(Cos(-FromBits(1)), 1.0);
}

// SinCos is Sin and Cos bit for bit; sine is odd and cosine even, exactly.
TEST(Trig, SinCosAndSymmetry) {
  // A fixed seed makes any failing input reproducible from the message.
  triginputs::SplitMix64 g(7);
  for (int i = 0; i < 200000; ++i) {
    double x = 0;
    switch (i % 4) {
      case 0: x = triginputs::AimedHeading(g); break;
      case 1: x = triginputs::NearQuarterTurn(g); break;
      case 2: x = triginputs::Medium(g); break;
      default: x = triginputs::AnyFinite(g); break;
    }
    double s = 0, c = 0;
    SinCos(x, s, c);
    // Each check stops the test at the first failing x, which is printed in the message.
    ASSERT_EQ(Bits(s), Bits(Sin(x))) << x;
    ASSERT_EQ(Bits(c), Bits(Cos(x))) << x;
    ASSERT_EQ(Bits(Sin(-x)), Bits(-Sin(x))) << x;
    ASSERT_EQ(Bits(Cos(-x)), Bits(Cos(x))) << x;
  }
}

// The error in units in the last place of the exact value, at 128 bits.
class Ulps {
 public:
  // 128 bits, far beyond a double's 53, make the rounding of the exact value negligible next to
  // one ulp.
  Ulps() { mpfr_inits2(128, exact_, diff_, a_, b_, nullptr); }
  ~Ulps() { mpfr_clears(exact_, diff_, a_, b_, nullptr); }
  double Sin(double x, double result) { return Score(x, result, mpfr_sin); }
  double Cos(double x, double result) { return Score(x, result, mpfr_cos); }
  // Atan2 takes two arguments, so it sets both before calling mpfr_atan2 rather than going through
  // Score.
  double Atan2(double y, double x, double result) {
    mpfr_set_d(a_, y, MPFR_RNDN);
    mpfr_set_d(b_, x, MPFR_RNDN);
    mpfr_atan2(exact_, a_, b_, MPFR_RNDN);
    return Error(result);
  }

 private:
  // Sin and Cos share this path. The argument goes into MPFR exactly, since any double fits in 128
  // bits, and f computes the exact value rounded there.
  double Score(double x, double result, int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    f(exact_, a_, MPFR_RNDN);
    return Error(result);
  }
  double Error(double result) {
    // An exact zero has no ulp to measure by, so only a zero result scores 0 and anything else
    // scores infinity.
    if (mpfr_zero_p(exact_)) return result == 0 ? 0 : kInf;
    // mpfr_get_exp gives e with the value in [2^(e-1), 2^e), where a double's ulp is 2^(e-53). For
    // an exact value of 1.5, e is 1 and the ulp is 2^-52.
    long ulp = mpfr_get_exp(exact_) - 53;
    // Below the normal range a double's spacing stays 2^-1074, so the ulp is clamped there.
    if (ulp < -1074) ulp = -1074;
    mpfr_set_d(diff_, result, MPFR_RNDN);
    mpfr_sub(diff_, diff_, exact_, MPFR_RNDN);
    // Scaling by 2^-ulp expresses the difference in ulps. A result 2^-53 above 1.5, for example,
    // scores 0.5.
    mpfr_mul_2si(diff_, diff_, -ulp, MPFR_RNDN);
    // The absolute value makes overshoot and undershoot score alike.
    return std::fabs(mpfr_get_d(diff_, MPFR_RNDN));
  }
  mpfr_t exact_, diff_, a_, b_;
};

// Within one ulp over every kind of argument, the doubles nearest multiples
// of pi/2 (where the reduction cancels most) and the thresholds included.
TEST(Trig, WithinOneUlp) {
  Ulps ulps;
  triginputs::SplitMix64 g(11);
  double worst_sin = 0, worst_cos = 0, worst_atan2 = 0;
  // Five kinds of argument in turn, 12000 of each.
  for (int i = 0; i < 60000; ++i) {
    double x = 0;
    switch (i % 5) {
      case 0: x = triginputs::AimedHeading(g); break;
      case 1: x = triginputs::TurningHeading(g); break;
      case 2: x = triginputs::NearQuarterTurn(g); break;
      case 3: x = triginputs::Medium(g); break;
      default: x = triginputs::AnyFinite(g); break;
    }
    worst_sin = std::fmax(worst_sin, ulps.Sin(x, Sin(x)));
    worst_cos = std::fmax(worst_cos, ulps.Cos(x, Cos(x)));
    // Odd iterations take Atan2 arguments from coordinate differences, even ones from any finite
    // doubles.
    const double y = i % 2 ? triginputs::CoordinateDifference(g) : triginputs::AnyFinite(g);
    const double z = i % 2 ? triginputs::CoordinateDifference(g) : triginputs::AnyFinite(g);
    worst_atan2 = std::fmax(worst_atan2, ulps.Atan2(y, z, Atan2(y, z)));
  }
  // Thresholds: pi/4, 2^20 pi/2, 2^28 and their neighbours.
  for (const double edge : {0x1.921fb54442d18p-1, 0x1.921fb54442d18p+20, 0x1p28, 0x1p-26, 0x1p-27}) {
    for (int step = -4; step <= 4; ++step) {
      // For a positive double, adding k to its bits gives the k-th next double, so this visits the
      // edge itself and the four doubles on each side.
      const double x = FromBits(Bits(edge) + static_cast<std::uint64_t>(step));
      worst_sin = std::fmax(worst_sin, ulps.Sin(x, Sin(x)));
      worst_cos = std::fmax(worst_cos, ulps.Cos(x, Cos(x)));
    }
  }
  // The double nearest a multiple of pi/2 with the smallest remainder
  // (6381956970095103 2^797, within 2^-60.9 of one).
  const double hardest = std::ldexp(6381956970095103.0, 797);
  worst_sin = std::fmax(worst_sin, ulps.Sin(hardest, Sin(hardest)));
  worst_cos = std::fmax(worst_cos, ulps.Cos(hardest, Cos(hardest)));
  // The worst case of each function must be strictly below one ulp.
  EXPECT_LT(worst_sin, 1.0);
  EXPECT_LT(worst_cos, 1.0);
  EXPECT_LT(worst_atan2, 1.0);
}

}  // namespace
