/*
 * Holds the constant table of every kind's coin count and behaviour, written with small
 * compile-time helpers. Every, Between and InBursts build the FireWhen schedules; Bullets, Fan and
 * Scattered build the Volley headings from a base and a unit angle. A static_assert checks that
 * the rows run in kind-number order with none missing or extra. That order is what lets KindOf
 * find a kind's row by its number minus one.
 */
#include "enemies/kinds.h"

#include <initializer_list>
#include <limits>

namespace {

// Used as `before`, it leaves the firing age with no upper bound.
constexpr int kAlways = std::numeric_limits<int>::max();
// After -1 lets age 0 qualify, so Every(90, 89) fires at ages 89, 179, 269 and on, with no upper
// age bound of its own.
constexpr FireWhen Every(int every, int remainder) { return {every, remainder, -1, kAlways, false}; }
// Remainder 0, both bounds excluded: Between(50, 200, 5) fires at ages 55, 60, ..., 195.
constexpr FireWhen Between(int after, int before, int every) { return {every, 0, after, before, false}; }
// The bursting kinds fire only in the first half of each 60 frames.
constexpr FireWhen InBursts(FireWhen when) {
  // Keeps every other field, so the burst limit only thins a schedule already made by Every or
  // Between.
  when.firstHalfOfEachSixty = true;
  return when;
}

// count starts at 0 and grows by one per listed multiplier, so the list's length is the bullet
// count; a list longer than 32 would write past multipliers, which constant evaluation rejects, so
// such a row stops the build.
constexpr Volley Bullets(Base base, double unit, std::initializer_list<int> multipliers,
                         double speed) {
  Volley v{base, unit, 0, {}, speed, false};
  for (int m : multipliers) v.multipliers[v.count++] = m;
  return v;
}
// `count` headings, `first`, first + 1, ... units from the base.
constexpr Volley Fan(Base base, double unit, int first, int count, double speed) {
  // Fan(Base::kAngel, kPi / 128, -8, 17, 4) gives multipliers -8..8: seventeen headings spread up
  // to pi/16 either side of the angel.
  Volley v{base, unit, count, {}, speed, false};
  for (int i = 0; i < count; ++i) v.multipliers[i] = first + i;
  return v;
}
// Each bullet turned from the base by its own random number of units.
constexpr Volley Scattered(Volley volley) {
  // With the Scatterer's unit of pi/256, its random -16..16 units turn each bullet at most pi/16
  // away from the stored aim.
  volley.scatter = true;
  return volley;
}

// Four of these make kPi, the heading the wave table calls kLeft, so a fixed volley's multiplier 4
// fires straight left, and 3 and 5 fire 45 degrees to either side of it.
constexpr double kQuarter = kPi / 4;

// One row per kind, in the order of their numbers. Kinds 13 and 14 are in no
// wave.
constexpr KindRow kKinds[] = {
    // 1: flies straight through and never fires.
    {.kind = EnemyKind::kDrifter, .coins = 4, .behaviour = {}},
    // 2
    {.kind = EnemyKind::kLeftShooter,
     .coins = 10,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Every(90, 89),
                   .volley = Bullets(Base::kFixed, kQuarter, {4}, 4)}},
    // 3
    {.kind = EnemyKind::kSniper,
     .coins = 8,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Every(90, 89),
                   .volley = Bullets(Base::kAngel, 0, {0}, 4)}},
    // 4
    {.kind = EnemyKind::kLeftTriple,
     .coins = 30,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Every(60, 59),
                   .volley = Bullets(Base::kFixed, kQuarter, {4, 5, 3}, 4)}},
    // 5
    {.kind = EnemyKind::kAimedTriple,
     .coins = 24,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Every(60, 59),
                   .volley = Bullets(Base::kAngel, kQuarter, {0, 1, -1}, 4)}},
    // 6: fires as it flies on.
    {.kind = EnemyKind::kFlyingSniper,
     .coins = 20,
     .behaviour = {.fire = Every(40, 39), .volley = Bullets(Base::kAngel, 0, {0}, 4)}},
    // 7
    {.kind = EnemyKind::kLeftBurst,
     .coins = 45,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = InBursts(Between(50, 200, 5)),
                   .volley = Bullets(Base::kFixed, kQuarter, {4}, 4)}},
    // 8
    {.kind = EnemyKind::kScatterer,
     .coins = 18,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Between(50, 200, 15),
                   .volley = Scattered(Bullets(Base::kStored, kPi / 256, {0}, 4)),
                   .aimsAtHalt = true}},
    // 9
    {.kind = EnemyKind::kTracker,
     .coins = 15,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = InBursts(Between(50, 200, 5)),
                   .volley = Bullets(Base::kStored, 0, {0}, 4),
                   .reaimsAt59 = true}},
    // 10
    {.kind = EnemyKind::kAimedFan,
     .coins = 60,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Every(60, 59),
                   .volley = Fan(Base::kAngel, kPi / 128, -8, 17, 4)}},
    // 11
    {.kind = EnemyKind::kFastPincer,
     .coins = 40,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Between(50, 200, 5),
                   .volley = Bullets(Base::kAngel, kPi / 6, {-1, 1}, 18)}},
    // 12
    {.kind = EnemyKind::kFastSniper,
     .coins = 32,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = Every(60, 59),
                   .volley = Bullets(Base::kAngel, 0, {0}, 10)}},
    // 13
    {.kind = EnemyKind::kPincerBurst,
     .coins = 18,
     .behaviour = {.halts = true,
                   .leaveAge = 210,
                   .fire = InBursts(Between(50, 200, 5)),
                   .volley = Bullets(Base::kAngel, kPi / 6, {-1, 1}, 6)}},
    // 14: flies straight through and never fires.
    {.kind = EnemyKind::kGlider, .coins = 80, .behaviour = {}},
    // 15
    {.kind = EnemyKind::kRing,
     .coins = 70,
     .behaviour = {.halts = true,
                   .leaveAge = 410,
                   .fire = Between(70, 400, 80),
                   .volley = Fan(Base::kAngel, kPi / 16, 0, 32, 3)}},
    // 16
    {.kind = EnemyKind::kSpinner,
     .coins = 100,
     .behaviour = {.halts = true,
                   .leaveAge = 410,
                   .fire = Between(60, 400, 8),
                   .volley = Fan(Base::kTurning, kPi / 2, 0, 4, 3)}},
};

// Walks the rows counting from 1: each row must carry the next kind number, and the walk must end
// just past kKindCount, so a missing, extra or swapped row fails the static_assert below.
constexpr bool RowsInKindOrder() {
  int number = 1;
  for (const KindRow& row : kKinds) {
    if (KindNumber(row.kind) != number++) return false;
  }
  return number == kKindCount + 1;
}
static_assert(RowsInKindOrder(), "one row per kind, in the order of their numbers");

}  // namespace

// Kind 3 reads kKinds[2]; the kind must be 1..kKindCount, and a free slot's 0 lies outside that
// range.
const KindRow& KindOf(int kind) { return kKinds[kind - 1]; }
