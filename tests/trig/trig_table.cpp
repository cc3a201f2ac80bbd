/*
 * Hashes the bit patterns that Sin, Cos, SinCos and Atan2 return for a fixed sequence of arguments
 * into one FNV-1a value, with a count of arguments. Hasher chains every result into the running
 * hash. Edges feeds it hand-picked boundary values, and HashTable then feeds pseudo-random inputs
 * from one seeded generator. The hash depends on every argument and on their order, so adding,
 * dropping or reordering any call changes the expected value.
 */
#include "trig/trig_table.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "state/trig.h"
#include "support/fnv1a.h"
#include "trig/trig_inputs.h"

namespace trigtable {
namespace {

class Hasher {
 public:
  // The result's bits, least significant byte first on any machine.
  void Add(double result) {
    std::uint64_t bits = 0;
    // Hashing the bit pattern rather than the value keeps results apart that compare equal, such
    // as 0.0 and -0.0, and NaNs with different payloads.
    std::memcpy(&bits, &result, sizeof bits);
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    hash_ = testsupport::Fnv1a(std::string_view(bytes, 8), hash_);
  }
  // One argument adds four results, checking that SinCos agrees bit for bit with separate Sin and
  // Cos calls.
  void Angle(double x) {
    Add(Sin(x));
    Add(Cos(x));
    double s, c;
    SinCos(x, s, c);
    Add(s);
    Add(c);
    ++arguments_;
  }
  void Pair(double y, double x) {
    Add(Atan2(y, x));
    ++arguments_;
  }
  Table Result() const { return {hash_, arguments_}; }

 private:
  // Each Add feeds the previous hash back in, so the final value covers every result in call
  // order.
  std::uint64_t hash_ = testsupport::kFnv1aStart;
  long long arguments_ = 0;
};

// The edges: zeros, subnormals, the ends of the normals, infinities, NaN,
// and each threshold the functions switch at, with its neighbours.
void Edges(Hasher& h) {
  using triginputs::FromBits;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double specials[] = {0.0, FromBits(1), FromBits(0x000fffffffffffffull), 0x1p-1022,
                             0x1p-26, 0x1p-27, 0x1.921fb54442d18p-1, 1.0, 0x1.921fb54442d18p+0,
                             0x1.921fb54442d18p+1, 640.0, 0x1p20, 0x1.921fb54442d18p+20, 0x1p28,
                             0x1p30, 4.4e7, 1e22, 0x1p1023, std::numeric_limits<double>::max(),
                             kInf, kNaN};
  for (double v : specials) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int step = -3; step <= 3; ++step) {
      // Adding a small step to the raw bits walks to neighbouring doubles. For 1.0
      // (0x3ff0000000000000), step -1 gives the largest double below 1. For infinity, the positive
      // steps land on NaN patterns.
      const std::uint64_t near = bits + static_cast<std::uint64_t>(step);
      // For zero, only steps 0 to 3 remain: four patterns, each hashed with both signs.
      if (v == 0 && step < 0) continue;  // no wrapping round to NaNs
      for (double sign : {1.0, -1.0}) h.Angle(sign * FromBits(near));
    }
  }
  // Every power of two, subnormal or normal.
  for (int e = 0; e < 2046 + 52; ++e) {
    // For e below 52, a single mantissa bit gives the subnormal powers. From 52 on, the exponent
    // field e-51 runs from 1 to 2046 with a zero mantissa: e=52 gives 0x1p-1022, and e=2097 gives
    // 0x1p1023.
    const double p = e < 52 ? FromBits(std::uint64_t{1} << e) : FromBits(std::uint64_t(e - 51) << 52);
    h.Angle(p);
    h.Angle(-p);
  }
  // Atan2's corners: every pair of these, signs and all.
  const double corners[] = {0.0, FromBits(1), 0x1p-1022, 0x1p-600, 1e-300, 0.5, 1.0, 1.0 + 0x1p-52,
                            2.0, 640.0, 1e300, 0x1p600, std::numeric_limits<double>::max(),
                            kInf, kNaN};
  // The 15 corners taken in pairs, with four sign combinations each, give 900 Atan2 calls.
  for (double y : corners) {
    for (double x : corners) {
      for (double sy : {1.0, -1.0}) {
        for (double sx : {1.0, -1.0}) h.Pair(sy * y, sx * x);
      }
    }
  }
}

}  // namespace

Table HashTable() {
  Hasher h;
  Edges(h);
  // A fixed seed makes the random arguments the same on every build and machine.
  triginputs::SplitMix64 g(0x636f7276616e6574ull);
  for (int i = 0; i < 300000; ++i) {
    // The draws are separate statements so that dy is always drawn before dx. Inside one call's
    // argument list, the evaluation order would be unspecified.
    const double dy = triginputs::CoordinateDifference(g);
    const double dx = triginputs::CoordinateDifference(g);
    h.Pair(dy, dx);
  }
  for (int i = 0; i < 100000; ++i) {
    const double y = triginputs::AnyFinite(g);
    const double x = triginputs::AnyFinite(g);
    h.Pair(y, x);
  }
  // 700000 angles here, after the 400000 random pairs above.
  for (int i = 0; i < 300000; ++i) h.Angle(triginputs::AimedHeading(g));
  for (int i = 0; i < 100000; ++i) h.Angle(triginputs::TurningHeading(g));
  for (int i = 0; i < 100000; ++i) h.Angle(triginputs::NearQuarterTurn(g));
  for (int i = 0; i < 100000; ++i) h.Angle(triginputs::Medium(g));
  for (int i = 0; i < 100000; ++i) h.Angle(triginputs::AnyFinite(g));
  return h.Result();
}

}  // namespace trigtable
