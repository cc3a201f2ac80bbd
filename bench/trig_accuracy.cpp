// How far the game's Sin, Cos and Atan2 and glibc's sin, cos and atan2 are
// from the exact values, over the same arguments: the largest error in
// units in the last place (of the exact value) and how many results are not
// the correctly rounded double, against MPFR at 128 bits.
//
//   corvanet_trig_accuracy [millions]   (default 10: ten million arguments)
//
// Four in ten arguments go to Atan2 (coordinate differences, and any two
// finite doubles), six in ten to Sin and Cos alike (aimed and turning
// headings, near multiples of pi/2, medium and any finite doubles).
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "state/trig.h"
#include "trig/trig_inputs.h"

namespace {

constexpr mpfr_prec_t kPrecision = 128;

struct Tally {
  double worst = 0;    // ulps
  double worst_at = 0; // the argument (x, or y for atan2)
  double worst_at2 = 0;
  long long wrong = 0; // not correctly rounded
  long long count = 0;
};

class Judge {
 public:
  Judge() {
    mpfr_inits2(kPrecision, exact_, diff_, y_, x_, nullptr);
  }
  ~Judge() { mpfr_clears(exact_, diff_, y_, x_, nullptr); }

  // Scores `result` against exact_, which the caller has set.
  void Score(double result, Tally& tally, double a, double b = 0) {
    if (std::isnan(result) || mpfr_nan_p(exact_) || mpfr_inf_p(exact_)) return;
    ++tally.count;
    if (result != mpfr_get_d(exact_, MPFR_RNDN)) ++tally.wrong;
    double ulps = 0;
    if (!mpfr_zero_p(exact_)) {
      long ulp = mpfr_get_exp(exact_) - 53;
      if (ulp < -1074) ulp = -1074;
      mpfr_set_d(diff_, result, MPFR_RNDN);
      mpfr_sub(diff_, diff_, exact_, MPFR_RNDN);
      mpfr_mul_2si(diff_, diff_, -ulp, MPFR_RNDN);
      ulps = std::fabs(mpfr_get_d(diff_, MPFR_RNDN));
    } else if (result != 0) {
      ulps = 1e300;
    }
    if (ulps > tally.worst) {
      tally.worst = ulps;
      tally.worst_at = a;
      tally.worst_at2 = b;
    }
  }

  void Sin(double x) {
    mpfr_set_d(x_, x, MPFR_RNDN);
    mpfr_sin(exact_, x_, MPFR_RNDN);
  }
  void Cos(double x) {
    mpfr_set_d(x_, x, MPFR_RNDN);
    mpfr_cos(exact_, x_, MPFR_RNDN);
  }
  void Atan2(double y, double x) {
    mpfr_set_d(y_, y, MPFR_RNDN);
    mpfr_set_d(x_, x, MPFR_RNDN);
    mpfr_atan2(exact_, y_, x_, MPFR_RNDN);
  }

 private:
  mpfr_t exact_, diff_, y_, x_;
};

struct Family {
  const char* name;
  Tally game, glibc;
};

void Print(const char* function, const Family& family) {
  auto line = [&](const char* who, const Tally& t) {
    std::printf("| %-6s | %-28s | %-5s | %10lld | %.3f | %lld (%.4f %%) | %.17g%s%s |\n", function,
                family.name, who, t.count, t.worst, t.wrong,
                t.count ? 100.0 * static_cast<double>(t.wrong) / static_cast<double>(t.count) : 0.0,
                t.worst_at, function[0] == 'a' ? ", " : "",
                function[0] == 'a' ? std::to_string(t.worst_at2).c_str() : "");
  };
  line("game", family.game);
  line("glibc", family.glibc);
}

}  // namespace

int main(int argc, char** argv) {
  const double millions = argc > 1 ? std::atof(argv[1]) : 10;
  const auto total = static_cast<long long>(millions * 1e6);
  Judge judge;
  triginputs::SplitMix64 g(0x7269676f6e6f6d65ull);

  // Atan2: 40 %.
  Family coordinates{"coordinate differences ±640", {}, {}};
  Family any_pairs{"any two finite doubles", {}, {}};
  const long long atan2_count = total * 4 / 10;
  for (long long i = 0; i < atan2_count; ++i) {
    const bool game = i % 4 != 3;
    const double y = game ? triginputs::CoordinateDifference(g) : triginputs::AnyFinite(g);
    const double x = game ? triginputs::CoordinateDifference(g) : triginputs::AnyFinite(g);
    Family& f = game ? coordinates : any_pairs;
    judge.Atan2(y, x);
    judge.Score(Atan2(y, x), f.game, y, x);
    judge.Score(std::atan2(y, x), f.glibc, y, x);
  }

  // Sin and Cos: 60 %, each argument to both.
  Family sin_families[5] = {{"aimed headings", {}, {}},
                            {"turning headings to 4.4e7", {}, {}},
                            {"near multiples of pi/2", {}, {}},
                            {"uniform in ±2^30", {}, {}},
                            {"any finite double", {}, {}}};
  Family cos_families[5] = {{"aimed headings", {}, {}},
                            {"turning headings to 4.4e7", {}, {}},
                            {"near multiples of pi/2", {}, {}},
                            {"uniform in ±2^30", {}, {}},
                            {"any finite double", {}, {}}};
  const long long sin_count = total - atan2_count;
  // Weights of ten: aimed 4, turning 2, near 1, medium 1, any 2.
  static constexpr int kFamilyOf[10] = {0, 0, 0, 0, 1, 1, 2, 3, 4, 4};
  for (long long i = 0; i < sin_count; ++i) {
    const int family = kFamilyOf[i % 10];
    double x = 0;
    switch (family) {
      case 0: x = triginputs::AimedHeading(g); break;
      case 1: x = triginputs::TurningHeading(g); break;
      case 2: x = triginputs::NearQuarterTurn(g); break;
      case 3: x = triginputs::Medium(g); break;
      default: x = triginputs::AnyFinite(g); break;
    }
    judge.Sin(x);
    judge.Score(Sin(x), sin_families[family].game, x);
    judge.Score(std::sin(x), sin_families[family].glibc, x);
    judge.Cos(x);
    judge.Score(Cos(x), cos_families[family].game, x);
    judge.Score(std::cos(x), cos_families[family].glibc, x);
  }

  std::printf("| function | arguments | whose | count | largest error (ulp) | not correctly rounded | worst at |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  Print("atan2", coordinates);
  Print("atan2", any_pairs);
  for (const Family& f : sin_families) Print("sin", f);
  for (const Family& f : cos_families) Print("cos", f);
  return 0;
}
