/*
 * Defines every wave formation as a flat, readable list of rows and folds it at compile time into
 * a table of 48 patterns, eight per band. Each row gives one kind's heading, speed and hit points
 * plus a list of x or y positions. Gather expands each row into one spawn entry per listed
 * position, appending it to its band and pattern in row order. Two compile-time checks guard the
 * rows' shape. WavePatternOf indexes the finished table for SpawnWave.
 */
#include "enemies/wave_table.h"

#include <array>
#include <initializer_list>

namespace {

// Every enemy enters from off screen: from the right moving left, or in the
// columns x 240, 360, 480 from above moving down or from below moving up.
constexpr double kLeft = kPi;
// Pi/2 moves an enemy toward larger y, which is why the rows entering at y -20, above the screen,
// use it.
constexpr double kDown = kPi / 2;
// The mirror of kDown, for the rows that start at y 500 below the screen.
constexpr double kUp = -kPi / 2;

// A cell of the table: one value, or several, each making one enemy with the
// row's other values, spawned in the listed order.
struct Values {
  // How many entries of v are filled; a cell written as {680} holds count 1.
  int count = 0;
  // Nine is the longest list in the table: the column y 80..400 in steps of 40.
  double v[9] = {};
  // Not explicit, so a braced list in a row converts straight to a cell; a tenth value would write
  // past v, which constant evaluation rejects, so an overlong list stops the build.
  constexpr Values(std::initializer_list<double> list) {
    for (double value : list) v[count++] = value;
  }
};

// One source line; Gather turns it into count x times count y entries of one pattern, all sharing
// its heading, speed, hit points and kind.
struct WaveRow {
  // The formation the row adds to, combined as band * 8 + pattern. Several rows may name the same
  // pair; their enemies are appended in the order the rows appear.
  int band, pattern;
  Values x, y;
  double heading, speed;
  int hp;
  EnemyKind kind;
};

using enum EnemyKind;

// Shapes that recur: a column of three at x 680; two rows of six at y 160 and
// 320; a column of nine at x 670 with three behind it; a cross entering from
// above, the right and below at once.
constexpr WaveRow kWaveRows[] = {
    // {band, pattern, x, y, heading, speed, hp, kind}
    // Band 0: progress 0..999, 25 enemies
    {0, 0, {680}, {120, 240, 360}, kLeft, 2, 1, kDrifter},
    {0, 1, {680}, {96, 192, 288, 384}, kLeft, 2, 1, kDrifter},
    {0, 2, {660}, {120}, kLeft, 5, 4, kSniper},
    {0, 2, {660}, {240}, kLeft, 2, 1, kDrifter},
    {0, 2, {660}, {360}, kLeft, 5, 4, kSniper},
    {0, 3, {240, 360, 480}, {500}, kUp, 2, 1, kDrifter},
    {0, 4, {240, 360, 480}, {-20}, kDown, 2, 1, kDrifter},
    {0, 5, {680}, {180}, kLeft, 3, 3, kSniper},
    {0, 5, {720, 760, 800}, {300}, kLeft, 3, 1, kDrifter},
    {0, 6, {680}, {180}, kLeft, 3, 3, kSniper},
    {0, 6, {680}, {300}, kLeft, 3, 1, kDrifter},
    {0, 7, {680}, {120, 240, 360}, kLeft, 2, 4, kSniper},

    // Band 1: progress 1000..1999, 24 enemies
    {1, 0, {680}, {120, 240, 360}, kLeft, 2, 4, kLeftShooter},
    {1, 1, {680}, {120}, kLeft, 2, 1, kDrifter},
    {1, 1, {680}, {240}, kLeft, 4, 4, kLeftShooter},
    {1, 1, {680}, {360}, kLeft, 2, 1, kDrifter},
    {1, 2, {680}, {120, 360}, kLeft, 2, 4, kAimedTriple},
    {1, 3, {680}, {120, 360}, kLeft, 2, 4, kLeftTriple},
    {1, 4, {680}, {120, 240, 360}, kLeft, 2, 4, kTracker},
    {1, 5, {670, 702, 734}, {160}, kLeft, 3, 1, kDrifter},
    {1, 5, {670, 702, 734}, {320}, kLeft, 3, 1, kDrifter},
    {1, 6, {480}, {-20}, kDown, 2, 3, kSniper},
    {1, 6, {680}, {240}, kLeft, 2, 3, kSniper},
    {1, 6, {480}, {500}, kUp, 2, 3, kSniper},
    {1, 7, {680}, {180, 300}, kLeft, 3, 20, kSniper},

    // Band 2: progress 2000..2999, 28 enemies
    {2, 0, {240}, {-20}, kDown, 2, 8, kSniper},
    {2, 0, {680}, {240}, kLeft, 2, 3, kSniper},
    {2, 0, {240}, {500}, kUp, 2, 8, kSniper},
    {2, 1, {680}, {120, 240, 360}, kLeft, 2, 4, kFlyingSniper},
    {2, 2, {680}, {120, 240, 360}, kLeft, 2, 4, kTracker},
    {2, 3, {680}, {120}, kLeft, 3, 4, kLeftTriple},
    {2, 3, {680}, {240}, kLeft, 2, 4, kTracker},
    {2, 3, {680}, {360}, kLeft, 3, 4, kLeftTriple},
    {2, 4, {680}, {120}, kLeft, 3, 4, kAimedTriple},
    {2, 4, {680}, {240}, kLeft, 2, 4, kLeftTriple},
    {2, 4, {680}, {360}, kLeft, 3, 4, kAimedTriple},
    {2, 5, {240}, {-20}, kDown, 2, 8, kAimedTriple},
    {2, 5, {680}, {240}, kLeft, 2, 3, kTracker},
    {2, 5, {240}, {500}, kUp, 2, 8, kAimedTriple},
    {2, 6, {680}, {120}, kLeft, 2, 5, kTracker},
    {2, 6, {680}, {180}, kLeft, 3, 8, kSniper},
    {2, 6, {680}, {240}, kLeft, 4, 8, kSniper},
    {2, 6, {680}, {300}, kLeft, 3, 8, kSniper},
    {2, 6, {680}, {360}, kLeft, 2, 5, kTracker},
    {2, 7, {680}, {120}, kLeft, 4, 8, kLeftShooter},
    {2, 7, {680}, {180}, kLeft, 2, 5, kTracker},
    {2, 7, {680}, {240}, kLeft, 4, 8, kLeftShooter},
    {2, 7, {680}, {300}, kLeft, 2, 5, kTracker},
    {2, 7, {680}, {360}, kLeft, 4, 8, kLeftShooter},

    // Band 3: progress 3000..3999, 60 enemies
    {3, 0, {670, 702, 734, 766, 798, 830}, {160}, kLeft, 2, 5, kDrifter},
    {3, 0, {670, 702, 734, 766, 798, 830}, {320}, kLeft, 2, 5, kDrifter},
    {3, 1, {680}, {120}, kLeft, 4, 6, kLeftTriple},
    {3, 1, {680}, {200, 280}, kLeft, 3, 6, kLeftTriple},
    {3, 1, {680}, {360}, kLeft, 4, 6, kLeftTriple},
    {3, 2, {670}, {160}, kLeft, 2, 2, kFlyingSniper},
    {3, 2, {734}, {240}, kLeft, 3, 2, kFlyingSniper},
    {3, 2, {798}, {80}, kLeft, 4, 2, kFlyingSniper},
    {3, 2, {862}, {240}, kLeft, 3, 2, kFlyingSniper},
    {3, 2, {862}, {320}, kLeft, 2, 2, kFlyingSniper},
    {3, 2, {862}, {180}, kLeft, 4, 2, kFlyingSniper},
    {3, 3, {670}, {160}, kLeft, 2, 2, kFlyingSniper},
    {3, 3, {734}, {360}, kLeft, 3, 2, kFlyingSniper},
    {3, 3, {798}, {240}, kLeft, 4, 2, kFlyingSniper},
    {3, 3, {862}, {150}, kLeft, 3, 2, kFlyingSniper},
    {3, 3, {862}, {320}, kLeft, 2, 2, kFlyingSniper},
    {3, 3, {862}, {300}, kLeft, 4, 2, kFlyingSniper},
    {3, 4, {670}, {80, 120, 160, 200, 240, 280, 320, 360, 400}, kLeft, 3, 1, kDrifter},
    {3, 4, {680}, {120, 240, 360}, kLeft, 2, 5, kAimedTriple},
    {3, 5, {670}, {80, 120, 160, 200, 240, 280, 320, 360, 400}, kLeft, 3, 1, kDrifter},
    {3, 5, {680}, {120, 240, 360}, kLeft, 2, 5, kLeftTriple},
    {3, 6, {680}, {120}, kLeft, 2, 5, kAimedFan},
    {3, 6, {680}, {240}, kLeft, 2, 12, kScatterer},
    {3, 6, {680}, {360}, kLeft, 2, 5, kAimedFan},
    {3, 7, {680}, {80}, kLeft, 3, 5, kLeftBurst},
    {3, 7, {680}, {160}, kLeft, 3, 20, kLeftBurst},
    {3, 7, {680}, {240}, kLeft, 2, 9, kAimedFan},
    {3, 7, {680}, {320}, kLeft, 3, 20, kLeftBurst},
    {3, 7, {680}, {400}, kLeft, 3, 5, kLeftBurst},

    // Band 4: progress 4000..4999, 48 enemies
    {4, 0, {680}, {240}, kLeft, 4, 32, kRing},
    {4, 1, {680}, {80}, kLeft, 2, 5, kFastPincer},
    {4, 1, {680}, {160, 320}, kLeft, 2, 20, kFastSniper},
    {4, 1, {680}, {400}, kLeft, 2, 5, kFastPincer},
    {4, 2, {680}, {80, 160, 240, 320, 400}, kLeft, 2, 5, kFastPincer},
    {4, 3, {680}, {80}, kLeft, 2, 5, kTracker},
    {4, 3, {680}, {160}, kLeft, 2, 6, kFastSniper},
    {4, 3, {680}, {240}, kLeft, 2, 10, kAimedTriple},
    {4, 3, {680}, {320}, kLeft, 2, 6, kFastSniper},
    {4, 3, {680}, {400}, kLeft, 2, 5, kTracker},
    {4, 4, {240, 480}, {-20}, kDown, 2, 3, kAimedTriple},
    {4, 4, {680}, {240}, kLeft, 2, 3, kAimedTriple},
    {4, 4, {240, 480}, {500}, kUp, 2, 3, kAimedTriple},
    {4, 5, {670, 702, 734, 766, 798, 830}, {160}, kLeft, 2, 5, kFlyingSniper},
    {4, 5, {670, 702, 734, 766, 798, 830}, {320}, kLeft, 2, 5, kFlyingSniper},
    {4, 6, {670}, {80}, kLeft, 3, 1, kLeftBurst},
    {4, 6, {670}, {120}, kLeft, 3, 1, kTracker},
    {4, 6, {670}, {160}, kLeft, 3, 1, kLeftBurst},
    {4, 6, {670}, {200}, kLeft, 3, 1, kTracker},
    {4, 6, {670}, {240}, kLeft, 3, 1, kLeftBurst},
    {4, 6, {670}, {280}, kLeft, 3, 1, kTracker},
    {4, 6, {670}, {320}, kLeft, 3, 1, kLeftBurst},
    {4, 6, {670}, {360}, kLeft, 3, 1, kTracker},
    {4, 6, {670}, {400}, kLeft, 3, 1, kLeftBurst},
    {4, 6, {680}, {120, 240, 360}, kLeft, 2, 5, kScatterer},
    {4, 7, {680}, {120}, kLeft, 5, 6, kAimedFan},
    {4, 7, {680}, {200, 280}, kLeft, 3, 6, kAimedFan},
    {4, 7, {680}, {360}, kLeft, 5, 6, kAimedFan},

    // Band 5: progress 5000, 35 enemies
    {5, 0, {680}, {240}, kLeft, 2, 99, kSpinner},
    {5, 1, {680}, {180, 360}, kLeft, 2, 99, kSpinner},
    {5, 2, {680}, {180, 360}, kLeft, 4, 32, kRing},
    {5, 3, {680}, {180}, kLeft, 4, 32, kRing},
    {5, 3, {680}, {360}, kLeft, 2, 99, kSpinner},
    {5, 4, {240, 480}, {-20}, kDown, 2, 3, kAimedFan},
    {5, 4, {680}, {240}, kLeft, 2, 3, kAimedFan},
    {5, 4, {240, 480}, {500}, kUp, 2, 3, kAimedFan},
    {5, 5, {240, 480}, {-20}, kDown, 2, 3, kScatterer},
    {5, 5, {680}, {240}, kLeft, 2, 3, kScatterer},
    {5, 5, {240, 480}, {500}, kUp, 2, 3, kScatterer},
    {5, 6, {240}, {-20}, kDown, 2, 3, kScatterer},
    {5, 6, {240}, {500}, kUp, 2, 3, kScatterer},
    {5, 6, {680}, {240}, kLeft, 2, 3, kAimedFan},
    {5, 6, {680}, {240}, kLeft, 4, 99, kSpinner},
    {5, 6, {680}, {160, 320}, kLeft, 2, 20, kFastSniper},
    {5, 7, {670}, {80, 120, 160, 200, 240, 280, 320, 360, 400}, kLeft, 3, 1, kFlyingSniper},
    {5, 7, {680}, {120, 240, 360}, kLeft, 2, 5, kRing},
};

// A row lists several values in x or in y, never in both.
constexpr bool OneListPerRow() {
  for (const WaveRow& row : kWaveRows) {
    // With lists in both cells, Gather would spawn a grid of every x against every y; this check
    // keeps each row a single line of enemies.
    if (row.x.count > 1 && row.y.count > 1) return false;
  }
  return true;
}
static_assert(OneListPerRow(), "a wave row lists several values in both x and y");

using WaveTable = std::array<WavePattern, kWaveBands * kPatternsPerBand>;

// The rows, one enemy per listed value, gathered by band and pattern at
// compile time: a pattern of more than twelve would not compile.
constexpr WaveTable Gather() {
  // Value-initialised, so every pattern starts at count 0 with zeroed entries; a band and pattern
  // that no row names would spawn nothing.
  WaveTable table{};
  for (const WaveRow& row : kWaveRows) {
    // Band 3, pattern 4 is index 28; its two rows give 9 drifters and then 3 aimed triples, twelve
    // entries.
    WavePattern& pattern = table[row.band * kPatternsPerBand + row.pattern];
    // x is the outer loop and y the inner, so entries follow the listed order of whichever cell
    // holds the list; {670, 702, 734} at y 160 spawns from left to right.
    for (int i = 0; i < row.x.count; ++i) {
      for (int j = 0; j < row.y.count; ++j) {
        // count is bumped after the write, so it always equals the number of entries filled so
        // far.
        pattern.entries[pattern.count++] = {row.x.v[i], row.y.v[j], row.heading,
                                            row.speed,  row.hp,     row.kind};
      }
    }
  }
  return table;
}

// Built by the compiler and never written at run time, so every WavePatternOf call returns a
// reference into the same constant data.
constexpr WaveTable kWaveTable = Gather();

}  // namespace

// The index is band * 8 + pattern, so band 5, pattern 7 reads index 47, the last of the 48; band
// must stay within 0..5 and pattern within 0..7.
const WavePattern& WavePatternOf(int band, int pattern) {
  return kWaveTable[band * kPatternsPerBand + pattern];
}
