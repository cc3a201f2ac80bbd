// The 48 formations, entry by entry, against a copy of the level written out
// by hand, and against the figures each band is meant to have (counts, kinds,
// hit points) and the rules every entry keeps. The copy below is laid out as
// the formation charts are drawn: one row per chart line, a multi-valued cell
// standing for that many enemies in the listed order. It is deliberately not
// derived from the game's own table, so a mistyped value on either side shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "enemies/wave_table.h"

namespace {

// The game's eight-digit pi and its halves, written out: a heading off by the
// last digit would steer an enemy differently over a long flight.
constexpr double kLeftward = 3.14159265;
// Written as exactly half of kLeftward's decimal digits; halving a double is exact, so kPi / 2 can
// equal this value bit for bit, as TheHeadingsUseTheGamesOwnPi requires.
constexpr double kDownward = 1.570796325;
constexpr double kUpward = -1.570796325;

// One line of a formation chart. `first` and `last` are its places in spawn
// order (the "#" column); x or y may list several values, one enemy each.
struct Line {
  int band, pattern, first, last;
  // Each list holds either one value, shared by every enemy of the line, or one value per enemy;
  // ExpandFormations checks which.
  std::vector<double> x, y;
  double heading, speed;
  // kind is the plain number the charts use, cast to EnemyKind only when the line is expanded.
  int hp, kind;
};

// The nine y values, 80 to 400 in steps of 40, of the single columns in band 3 patterns 4 and 5
// and band 5 pattern 7.
const std::vector<double> kColumnOfNine = {80, 120, 160, 200, 240, 280, 320, 360, 400};
// Six x values 32 apart from 670; paired with one y, a line stands for six enemies, as in band 3
// pattern 0 entries 1 to 6 at y 160.
const std::vector<double> kRowOfSix = {670, 702, 734, 766, 798, 830};

// Lines of one pattern must come together and in "#" order: expansion appends each line to that
// pattern's list and checks first against the list's length. Band 0 pattern 2, for instance, is
// three one-enemy lines numbered 1, 2 and 3.
const std::vector<Line> kFormations = {
    // band, pattern, first, last, x, y, heading, speed, hp, kind
    // Band 0
    {0, 0, 1, 3, {680}, {120, 240, 360}, kLeftward, 2, 1, 1},
    {0, 1, 1, 4, {680}, {96, 192, 288, 384}, kLeftward, 2, 1, 1},
    {0, 2, 1, 1, {660}, {120}, kLeftward, 5, 4, 3},
    {0, 2, 2, 2, {660}, {240}, kLeftward, 2, 1, 1},
    {0, 2, 3, 3, {660}, {360}, kLeftward, 5, 4, 3},
    {0, 3, 1, 3, {240, 360, 480}, {500}, kUpward, 2, 1, 1},
    {0, 4, 1, 3, {240, 360, 480}, {-20}, kDownward, 2, 1, 1},
    {0, 5, 1, 1, {680}, {180}, kLeftward, 3, 3, 3},
    {0, 5, 2, 4, {720, 760, 800}, {300}, kLeftward, 3, 1, 1},
    {0, 6, 1, 1, {680}, {180}, kLeftward, 3, 3, 3},
    {0, 6, 2, 2, {680}, {300}, kLeftward, 3, 1, 1},
    {0, 7, 1, 3, {680}, {120, 240, 360}, kLeftward, 2, 4, 3},
    // Band 1
    {1, 0, 1, 3, {680}, {120, 240, 360}, kLeftward, 2, 4, 2},
    {1, 1, 1, 1, {680}, {120}, kLeftward, 2, 1, 1},
    {1, 1, 2, 2, {680}, {240}, kLeftward, 4, 4, 2},
    {1, 1, 3, 3, {680}, {360}, kLeftward, 2, 1, 1},
    {1, 2, 1, 2, {680}, {120, 360}, kLeftward, 2, 4, 5},
    {1, 3, 1, 2, {680}, {120, 360}, kLeftward, 2, 4, 4},
    {1, 4, 1, 3, {680}, {120, 240, 360}, kLeftward, 2, 4, 9},
    {1, 5, 1, 3, {670, 702, 734}, {160}, kLeftward, 3, 1, 1},
    {1, 5, 4, 6, {670, 702, 734}, {320}, kLeftward, 3, 1, 1},
    {1, 6, 1, 1, {480}, {-20}, kDownward, 2, 3, 3},
    {1, 6, 2, 2, {680}, {240}, kLeftward, 2, 3, 3},
    {1, 6, 3, 3, {480}, {500}, kUpward, 2, 3, 3},
    {1, 7, 1, 2, {680}, {180, 300}, kLeftward, 3, 20, 3},
    // Band 2
    {2, 0, 1, 1, {240}, {-20}, kDownward, 2, 8, 3},
    {2, 0, 2, 2, {680}, {240}, kLeftward, 2, 3, 3},
    {2, 0, 3, 3, {240}, {500}, kUpward, 2, 8, 3},
    {2, 1, 1, 3, {680}, {120, 240, 360}, kLeftward, 2, 4, 6},
    {2, 2, 1, 3, {680}, {120, 240, 360}, kLeftward, 2, 4, 9},
    {2, 3, 1, 1, {680}, {120}, kLeftward, 3, 4, 4},
    {2, 3, 2, 2, {680}, {240}, kLeftward, 2, 4, 9},
    {2, 3, 3, 3, {680}, {360}, kLeftward, 3, 4, 4},
    {2, 4, 1, 1, {680}, {120}, kLeftward, 3, 4, 5},
    {2, 4, 2, 2, {680}, {240}, kLeftward, 2, 4, 4},
    {2, 4, 3, 3, {680}, {360}, kLeftward, 3, 4, 5},
    {2, 5, 1, 1, {240}, {-20}, kDownward, 2, 8, 5},
    {2, 5, 2, 2, {680}, {240}, kLeftward, 2, 3, 9},
    {2, 5, 3, 3, {240}, {500}, kUpward, 2, 8, 5},
    {2, 6, 1, 1, {680}, {120}, kLeftward, 2, 5, 9},
    {2, 6, 2, 2, {680}, {180}, kLeftward, 3, 8, 3},
    {2, 6, 3, 3, {680}, {240}, kLeftward, 4, 8, 3},
    {2, 6, 4, 4, {680}, {300}, kLeftward, 3, 8, 3},
    {2, 6, 5, 5, {680}, {360}, kLeftward, 2, 5, 9},
    {2, 7, 1, 1, {680}, {120}, kLeftward, 4, 8, 2},
    {2, 7, 2, 2, {680}, {180}, kLeftward, 2, 5, 9},
    {2, 7, 3, 3, {680}, {240}, kLeftward, 4, 8, 2},
    {2, 7, 4, 4, {680}, {300}, kLeftward, 2, 5, 9},
    {2, 7, 5, 5, {680}, {360}, kLeftward, 4, 8, 2},
    // Band 3
    {3, 0, 1, 6, kRowOfSix, {160}, kLeftward, 2, 5, 1},
    {3, 0, 7, 12, kRowOfSix, {320}, kLeftward, 2, 5, 1},
    {3, 1, 1, 1, {680}, {120}, kLeftward, 4, 6, 4},
    {3, 1, 2, 3, {680}, {200, 280}, kLeftward, 3, 6, 4},
    {3, 1, 4, 4, {680}, {360}, kLeftward, 4, 6, 4},
    {3, 2, 1, 1, {670}, {160}, kLeftward, 2, 2, 6},
    {3, 2, 2, 2, {734}, {240}, kLeftward, 3, 2, 6},
    {3, 2, 3, 3, {798}, {80}, kLeftward, 4, 2, 6},
    {3, 2, 4, 4, {862}, {240}, kLeftward, 3, 2, 6},
    {3, 2, 5, 5, {862}, {320}, kLeftward, 2, 2, 6},
    {3, 2, 6, 6, {862}, {180}, kLeftward, 4, 2, 6},
    {3, 3, 1, 1, {670}, {160}, kLeftward, 2, 2, 6},
    {3, 3, 2, 2, {734}, {360}, kLeftward, 3, 2, 6},
    {3, 3, 3, 3, {798}, {240}, kLeftward, 4, 2, 6},
    {3, 3, 4, 4, {862}, {150}, kLeftward, 3, 2, 6},
    {3, 3, 5, 5, {862}, {320}, kLeftward, 2, 2, 6},
    {3, 3, 6, 6, {862}, {300}, kLeftward, 4, 2, 6},
    {3, 4, 1, 9, {670}, kColumnOfNine, kLeftward, 3, 1, 1},
    {3, 4, 10, 12, {680}, {120, 240, 360}, kLeftward, 2, 5, 5},
    {3, 5, 1, 9, {670}, kColumnOfNine, kLeftward, 3, 1, 1},
    {3, 5, 10, 12, {680}, {120, 240, 360}, kLeftward, 2, 5, 4},
    {3, 6, 1, 1, {680}, {120}, kLeftward, 2, 5, 10},
    {3, 6, 2, 2, {680}, {240}, kLeftward, 2, 12, 8},
    {3, 6, 3, 3, {680}, {360}, kLeftward, 2, 5, 10},
    {3, 7, 1, 1, {680}, {80}, kLeftward, 3, 5, 7},
    {3, 7, 2, 2, {680}, {160}, kLeftward, 3, 20, 7},
    {3, 7, 3, 3, {680}, {240}, kLeftward, 2, 9, 10},
    {3, 7, 4, 4, {680}, {320}, kLeftward, 3, 20, 7},
    {3, 7, 5, 5, {680}, {400}, kLeftward, 3, 5, 7},
    // Band 4
    {4, 0, 1, 1, {680}, {240}, kLeftward, 4, 32, 15},
    {4, 1, 1, 1, {680}, {80}, kLeftward, 2, 5, 11},
    {4, 1, 2, 3, {680}, {160, 320}, kLeftward, 2, 20, 12},
    {4, 1, 4, 4, {680}, {400}, kLeftward, 2, 5, 11},
    {4, 2, 1, 5, {680}, {80, 160, 240, 320, 400}, kLeftward, 2, 5, 11},
    {4, 3, 1, 1, {680}, {80}, kLeftward, 2, 5, 9},
    {4, 3, 2, 2, {680}, {160}, kLeftward, 2, 6, 12},
    {4, 3, 3, 3, {680}, {240}, kLeftward, 2, 10, 5},
    {4, 3, 4, 4, {680}, {320}, kLeftward, 2, 6, 12},
    {4, 3, 5, 5, {680}, {400}, kLeftward, 2, 5, 9},
    {4, 4, 1, 2, {240, 480}, {-20}, kDownward, 2, 3, 5},
    {4, 4, 3, 3, {680}, {240}, kLeftward, 2, 3, 5},
    {4, 4, 4, 5, {240, 480}, {500}, kUpward, 2, 3, 5},
    {4, 5, 1, 6, kRowOfSix, {160}, kLeftward, 2, 5, 6},
    {4, 5, 7, 12, kRowOfSix, {320}, kLeftward, 2, 5, 6},
    {4, 6, 1, 1, {670}, {80}, kLeftward, 3, 1, 7},
    {4, 6, 2, 2, {670}, {120}, kLeftward, 3, 1, 9},
    {4, 6, 3, 3, {670}, {160}, kLeftward, 3, 1, 7},
    {4, 6, 4, 4, {670}, {200}, kLeftward, 3, 1, 9},
    {4, 6, 5, 5, {670}, {240}, kLeftward, 3, 1, 7},
    {4, 6, 6, 6, {670}, {280}, kLeftward, 3, 1, 9},
    {4, 6, 7, 7, {670}, {320}, kLeftward, 3, 1, 7},
    {4, 6, 8, 8, {670}, {360}, kLeftward, 3, 1, 9},
    {4, 6, 9, 9, {670}, {400}, kLeftward, 3, 1, 7},
    {4, 6, 10, 12, {680}, {120, 240, 360}, kLeftward, 2, 5, 8},
    {4, 7, 1, 1, {680}, {120}, kLeftward, 5, 6, 10},
    {4, 7, 2, 3, {680}, {200, 280}, kLeftward, 3, 6, 10},
    {4, 7, 4, 4, {680}, {360}, kLeftward, 5, 6, 10},
    // Band 5
    {5, 0, 1, 1, {680}, {240}, kLeftward, 2, 99, 16},
    {5, 1, 1, 2, {680}, {180, 360}, kLeftward, 2, 99, 16},
    {5, 2, 1, 2, {680}, {180, 360}, kLeftward, 4, 32, 15},
    {5, 3, 1, 1, {680}, {180}, kLeftward, 4, 32, 15},
    {5, 3, 2, 2, {680}, {360}, kLeftward, 2, 99, 16},
    {5, 4, 1, 2, {240, 480}, {-20}, kDownward, 2, 3, 10},
    {5, 4, 3, 3, {680}, {240}, kLeftward, 2, 3, 10},
    {5, 4, 4, 5, {240, 480}, {500}, kUpward, 2, 3, 10},
    {5, 5, 1, 2, {240, 480}, {-20}, kDownward, 2, 3, 8},
    {5, 5, 3, 3, {680}, {240}, kLeftward, 2, 3, 8},
    {5, 5, 4, 5, {240, 480}, {500}, kUpward, 2, 3, 8},
    {5, 6, 1, 1, {240}, {-20}, kDownward, 2, 3, 8},
    {5, 6, 2, 2, {240}, {500}, kUpward, 2, 3, 8},
    {5, 6, 3, 3, {680}, {240}, kLeftward, 2, 3, 10},
    {5, 6, 4, 4, {680}, {240}, kLeftward, 4, 99, 16},
    {5, 6, 5, 6, {680}, {160, 320}, kLeftward, 2, 20, 12},
    {5, 7, 1, 9, {670}, kColumnOfNine, kLeftward, 3, 1, 6},
    {5, 7, 10, 12, {680}, {120, 240, 360}, kLeftward, 2, 5, 15},
};

// Enemies per pattern 0..7 of each band, and per band.
constexpr int kCountsOfBand[kWaveBands][kPatternsPerBand] = {
    {3, 4, 3, 3, 3, 4, 2, 3},     {3, 3, 2, 2, 3, 6, 3, 2}, {3, 3, 3, 3, 3, 3, 5, 5},
    {12, 4, 6, 6, 12, 12, 3, 5}, {1, 4, 5, 5, 5, 12, 12, 4}, {1, 2, 2, 2, 5, 5, 6, 12},
};
// Each total is the sum of its row above, e.g. band 0: 3 + 4 + 3 + 3 + 3 + 4 + 2 + 3 = 25; the six
// totals add to 220.
constexpr int kBandTotals[kWaveBands] = {25, 24, 28, 60, 48, 35};

using Key = std::pair<int, int>;  // band, pattern

// entry is zero-based and printed one-based to match the "#" column; the default of -1 leaves it
// out.
std::string Where(int band, int pattern, int entry = -1) {
  std::string s = "band " + std::to_string(band) + " pattern " + std::to_string(pattern);
  if (entry >= 0) s += " entry " + std::to_string(entry + 1);
  return s;
}

// The chart lines expanded into enemies in spawn order. The "#" column is
// checked against the expansion so that a slip in this transcription shows
// as such rather than as a fault of the game.
std::map<Key, std::vector<WaveEntry>> ExpandFormations() {
  // Keyed by band and pattern; operator[] below creates an empty list on a pattern's first line.
  std::map<Key, std::vector<WaveEntry>> patterns;
  for (const Line& line : kFormations) {
    std::vector<WaveEntry>& entries = patterns[{line.band, line.pattern}];
    // The number of enemies a line stands for: band 1 pattern 5's first line has three x and one
    // y, so n is 3.
    const std::size_t n = std::max(line.x.size(), line.y.size());
    // A list of any other length could not be paired value by value with the longer one.
    EXPECT_TRUE(line.x.size() == 1 || line.x.size() == n) << Where(line.band, line.pattern);
    EXPECT_TRUE(line.y.size() == 1 || line.y.size() == n) << Where(line.band, line.pattern);
    // first must be one past the entries already expanded for this pattern, so a line out of
    // order, skipped or repeated fails here.
    EXPECT_EQ(line.first, static_cast<int>(entries.size()) + 1) << Where(line.band, line.pattern);
    // The span must match the expansion: band 3 pattern 0's second line gives 12 - 7 + 1 = 6, the
    // size of kRowOfSix.
    EXPECT_EQ(line.last - line.first + 1, static_cast<int>(n)) << Where(line.band, line.pattern);
    for (std::size_t i = 0; i < n; ++i) {
      // A one-value list repeats its value for every enemy of the line; a longer one gives the
      // i-th value.
      entries.push_back({line.x[line.x.size() == 1 ? 0 : i], line.y[line.y.size() == 1 ? 0 : i],
                         line.heading, line.speed, line.hp, static_cast<EnemyKind>(line.kind)});
    }
  }
  return patterns;
}

// Every entry of the game's table, with where it is.
struct Placed {
  // index is the zero-based place of the entry within its pattern.
  int band, pattern, index;
  WaveEntry entry;
};

// Visits bands, then patterns, then entries in ascending order, which the first-band bookkeeping
// in KindsArriveBandByBand depends on.
std::vector<Placed> AllEntries() {
  std::vector<Placed> all;
  for (int band = 0; band < kWaveBands; ++band) {
    for (int pattern = 0; pattern < kPatternsPerBand; ++pattern) {
      const WavePattern& p = WavePatternOf(band, pattern);
      // Bounding i by kMaxWaveEntries as well keeps the read inside entries even when a count is
      // too large; the counts test reports such a count.
      for (int i = 0; i < p.count && i < kMaxWaveEntries; ++i) {
        all.push_back({band, pattern, i, p.entries[i]});
      }
    }
  }
  return all;
}

// Compares the game's table, field by field, with the hand expansion of kFormations.
TEST(WaveTable, EveryEntryOfEveryPatternIsAsCharted) {
  const auto charted = ExpandFormations();
  // Stops the test when kFormations yields more or fewer than 48 keys, for instance from a
  // mistyped band or pattern number, before charted.at below is reached.
  ASSERT_EQ(charted.size(), 48u) << "the transcription covers all 48 patterns";
  for (int band = 0; band < kWaveBands; ++band) {
    for (int pattern = 0; pattern < kPatternsPerBand; ++pattern) {
      SCOPED_TRACE(Where(band, pattern));
      const std::vector<WaveEntry>& expected = charted.at({band, pattern});
      const WavePattern& actual = WavePatternOf(band, pattern);
      // Asserted, not expected, so the entry loop below never indexes past the end of expected.
      ASSERT_EQ(actual.count, static_cast<int>(expected.size()));
      for (int i = 0; i < actual.count; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const WaveEntry& a = actual.entries[i];
        const WaveEntry& e = expected[static_cast<std::size_t>(i)];
        // Exact: every value is a small whole number or the game's pi or
        // its half, so there is nothing to round.
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.heading, e.heading);
        EXPECT_EQ(a.speed, e.speed);
        EXPECT_EQ(a.hp, e.hp);
        EXPECT_EQ(a.kind, e.kind);
      }
    }
  }
}

// Compares with ==: since halving is exact, kPi / 2 equals kDownward only if kPi is exactly the
// chart's eight-digit value.
TEST(WaveTable, TheHeadingsUseTheGamesOwnPi) {
  EXPECT_EQ(kPi, 3.14159265);
  EXPECT_EQ(kPi / 2, kDownward);
  EXPECT_EQ(-kPi / 2, kUpward);
}

TEST(WaveTable, CountsPerPatternAndPerBandAreAsIntended) {
  int all = 0;
  for (int band = 0; band < kWaveBands; ++band) {
    int total = 0;
    for (int pattern = 0; pattern < kPatternsPerBand; ++pattern) {
      const int count = WavePatternOf(band, pattern).count;
      EXPECT_EQ(count, kCountsOfBand[band][pattern]) << Where(band, pattern);
      // Together these bound every count to 1 to kMaxWaveEntries, the range AllEntries reads
      // within.
      EXPECT_GE(count, 1) << Where(band, pattern);
      EXPECT_LE(count, kMaxWaveEntries) << Where(band, pattern);
      total += count;
    }
    // A wrong count in one pattern shows both in its own check and in its band's total.
    EXPECT_EQ(total, kBandTotals[band]) << "band " << band;
    all += total;
  }
  // Holds whenever all six band totals hold, since 25 + 24 + 28 + 60 + 48 + 35 = 220.
  EXPECT_EQ(all, 220);
}

// Comparing whole sets fails on an extra single or twelve as well as on a missing one.
TEST(WaveTable, OnlyTheNamedPatternsAreSinglesOrTwelves) {
  std::set<Key> singles, twelves;
  for (int band = 0; band < kWaveBands; ++band) {
    for (int pattern = 0; pattern < kPatternsPerBand; ++pattern) {
      const int count = WavePatternOf(band, pattern).count;
      if (count == 1) singles.insert({band, pattern});
      if (count == 12) twelves.insert({band, pattern});
    }
  }
  EXPECT_EQ(singles, (std::set<Key>{{4, 0}, {5, 0}}));
  EXPECT_EQ(twelves, (std::set<Key>{{3, 0}, {3, 4}, {3, 5}, {4, 5}, {4, 6}, {5, 7}}));
}

TEST(WaveTable, KindsArriveBandByBand) {
  // The exact set of kind numbers each band uses: set equality fails on a kind added to or missing
  // from a band.
  const std::set<int> kindsOfBand[kWaveBands] = {
      {1, 3},
      {1, 2, 3, 4, 5, 9},
      {2, 3, 4, 5, 6, 9},
      {1, 4, 5, 6, 7, 8, 10},
      {5, 6, 7, 8, 9, 10, 11, 12, 15},
      {6, 8, 10, 12, 15, 16},
  };
  // The band in which each kind first appears; 13 and 14 never do.
  const std::map<int, int> firstBand = {{1, 0},  {3, 0},  {2, 1},  {4, 1},  {5, 1},  {9, 1},
                                        {6, 2},  {7, 3},  {8, 3},  {10, 3}, {11, 4}, {12, 4},
                                        {15, 4}, {16, 5}};
  // Filled from the game's table, in the same numbering as kindsOfBand via KindNumber.
  std::set<int> used[kWaveBands];
  std::map<int, int> seenFirst;
  for (const Placed& p : AllEntries()) {
    used[p.band].insert(KindNumber(p.entry.kind));
    seenFirst.emplace(KindNumber(p.entry.kind), p.band);  // bands come in order, so the first stays
  }
  for (int band = 0; band < kWaveBands; ++band) {
    EXPECT_EQ(used[band], kindsOfBand[band]) << "band " << band;
  }
  // Map equality also fails on a kind that appears but has no entry in firstBand, or that first
  // appears in another band.
  EXPECT_EQ(seenFirst, firstBand);
}

TEST(WaveTable, HitPointsStayInEachBandsRange) {
  // Bands 2 to 5 give a range whose ends are both used.
  const struct {
    int band, lowest, highest;
  } ranges[] = {{2, 3, 8}, {3, 1, 20}, {4, 1, 32}, {5, 1, 99}};
  for (const auto& r : ranges) {
    // Start values outside every charted hp, 1 to 99, so the band's first entry sets both; a band
    // with no entries would keep them and fail.
    int lowest = 1000, highest = -1;
    for (const Placed& p : AllEntries()) {
      if (p.band != r.band) continue;
      lowest = std::min(lowest, p.entry.hp);
      highest = std::max(highest, p.entry.hp);
    }
    EXPECT_EQ(lowest, r.lowest) << "band " << r.band;
    EXPECT_EQ(highest, r.highest) << "band " << r.band;
  }

  // Bands 0 and 1 are given per kind; the two tough kind-3 enemies of band 1
  // pattern 7 are the one exception.
  int toughOnes = 0;
  for (const Placed& p : AllEntries()) {
    const std::string where = Where(p.band, p.pattern, p.index);
    const int hp = p.entry.hp;
    // Band 0 has two hp rules: 1 for drifters, and 3 or 4 for everything else, which must be a
    // sniper.
    if (p.band == 0) {
      if (p.entry.kind == EnemyKind::kDrifter) {
        EXPECT_EQ(hp, 1) << where;
      } else {
        EXPECT_EQ(p.entry.kind, EnemyKind::kSniper) << where;
        // The chart gives 4 in patterns 2 and 7 and 3 in patterns 5 and 6.
        EXPECT_TRUE(hp == 3 || hp == 4) << where << ": " << hp;
      }
    } else if (p.band == 1) {
      if (p.entry.kind == EnemyKind::kDrifter) {
        EXPECT_EQ(hp, 1) << where;
      } else if (p.pattern == 7 && p.entry.kind == EnemyKind::kSniper) {
        EXPECT_EQ(hp, 20) << where;
        ++toughOnes;
      } else {
        // Covers every other band 1 enemy that is not a drifter, which the chart gives 3 or 4 hp:
        // 4 for most, 3 in pattern 6.
        EXPECT_TRUE(hp == 3 || hp == 4) << where << ": " << hp;
      }
    }
  }
  // Exactly two, so the exception covers both of those enemies and no others.
  EXPECT_EQ(toughOnes, 2);

  // The same kind is given different hit points in different rows.
  std::set<int> kind3, kind15Elsewhere;
  // Gathers every hp the sniper kind takes across all bands, and checks the ring kind apart from
  // band 5 pattern 7.
  for (const Placed& p : AllEntries()) {
    if (p.entry.kind == EnemyKind::kSniper) kind3.insert(p.entry.hp);
    if (p.entry.kind == EnemyKind::kRing) {
      if (p.band == 5 && p.pattern == 7) {
        // Band 5 pattern 7 gives its rings 5 hp; everywhere else they take 32.
        EXPECT_EQ(p.entry.hp, 5) << Where(p.band, p.pattern, p.index);
      } else {
        kind15Elsewhere.insert(p.entry.hp);
      }
    }
  }
  EXPECT_EQ(kind3, (std::set<int>{3, 4, 8, 20}));
  EXPECT_EQ(kind15Elsewhere, (std::set<int>{32}));
}

// Checks the rules every entry keeps, whatever its band: a known speed, positive hp, a kind in
// range, and a start position that fits its heading.
TEST(WaveTable, EveryEnemyEntersFromOffScreenWithAFixedHeadingAndSpeed) {
  // The only x columns used by enemies entering from the top or bottom.
  const std::set<double> columns = {240, 360, 480};
  const std::set<double> speeds = {2, 3, 4, 5};
  for (const Placed& p : AllEntries()) {
    SCOPED_TRACE(Where(p.band, p.pattern, p.index));
    const WaveEntry& e = p.entry;
    EXPECT_EQ(speeds.count(e.speed), 1u) << "speed " << e.speed;
    EXPECT_GE(e.hp, 1);
    EXPECT_TRUE(KindNumber(e.kind) >= 1 && KindNumber(e.kind) <= kKindCount)
        << "kind " << KindNumber(e.kind);
    // Headings compare exactly with the chart constants, so one off in its last digit falls
    // through to the failure below.
    if (e.heading == kLeftward) {
      // From the right, inside the culling bound of 880 so it lives to arrive.
      EXPECT_GE(e.x, 660);
      EXPECT_LE(e.x, 862);
      // Strictly between 0 and 480, unlike the vertical entrants, which start at -20 or 500.
      EXPECT_GT(e.y, 0);
      EXPECT_LT(e.y, 480);
    } else if (e.heading == kDownward) {
      EXPECT_EQ(e.y, -20);
      EXPECT_EQ(columns.count(e.x), 1u) << "x " << e.x;
    } else if (e.heading == kUpward) {
      EXPECT_EQ(e.y, 500);
      EXPECT_EQ(columns.count(e.x), 1u) << "x " << e.x;
    } else {
      ADD_FAILURE() << "heading " << e.heading << " is none of left, down, up";
    }
  }
}

}  // namespace
