// The sixteen kinds of enemy. Every kind looks alike on screen; they differ in
// what they do with their life and in the coins they burst into, and both are
// in the kind's one row of the table in kinds.cpp.
#pragma once

#include "state/game_state.h"

// Each kind by name. The number is what an Enemy's `kind` holds (0 is a free
// slot), and what dumps and --state show.
enum class EnemyKind : int {
  kDrifter = 1,
  kLeftShooter = 2,
  kSniper = 3,
  kLeftTriple = 4,
  kAimedTriple = 5,
  kFlyingSniper = 6,
  kLeftBurst = 7,
  kScatterer = 8,
  kTracker = 9,
  kAimedFan = 10,
  kFastPincer = 11,
  kFastSniper = 12,
  kPincerBurst = 13,  // in no wave
  kGlider = 14,       // in no wave
  kRing = 15,
  kSpinner = 16,
};
constexpr int kKindCount = static_cast<int>(EnemyKind::kSpinner);

// The number an Enemy's `kind` holds for this kind.
constexpr int KindNumber(EnemyKind kind) { return static_cast<int>(kind); }

// When a kind fires: at every age that leaves `remainder` by `every`, strictly
// between `after` and `before`, and, for the bursting kinds, only in the first
// half of each 60 frames.
struct FireWhen {
  int every;  // 0: never fires
  int remainder;
  int after;
  int before;
  bool firstHalfOfEachSixty;
};

// What a volley's headings are measured from.
enum class Base {
  kFixed,    // 0: the headings are absolute
  kAngel,    // the direction to the angel at the moment of firing
  kStored,   // the enemy's aimHeading
  kTurning,  // an angle that grows with the age alone
};

// The volley's headings, in creation order: base + multiplier x unit. Units
// are powers of two of pi, or pi/6, so each heading equals the fraction of pi
// it stands for exactly.
struct Volley {
  Base base;
  double unit;
  int count;
  int multipliers[32];
  double speed;
  bool scatter;  // each bullet turned by its own random -16..16 units instead
};

// Most kinds fly in, halt at kHaltAge, fire while halted, and fly off to the
// right at the leaving speed when `leaveAge` comes. Left out of a row, a
// field is false or 0: flies on, never leaves, never fires, aims at nothing.
struct Behaviour {
  bool halts = false;
  int leaveAge = 0;  // 0: never leaves
  FireWhen fire = {};
  Volley volley = {};
  bool aimsAtHalt = false;  // stores the angel's direction when it halts
  bool reaimsAt59 = false;  // stores it again whenever age mod 60 is 59
};

struct KindRow {
  EnemyKind kind;
  int coins;  // burst on defeat
  Behaviour behaviour;
};

// The row of the kind an Enemy's `kind` holds, 1..kKindCount.
const KindRow& KindOf(int kind);
