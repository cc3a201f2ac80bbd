// The sixteen kinds of enemy. Every kind looks alike on screen; they differ in
// what they do with their life and in the coins they burst into, and both are
// in a kind's one row of the table in kinds.cpp.
#pragma once

#include "state/game_state.h"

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
  Fixed,    // 0: the headings are absolute
  Angel,    // the direction to the angel at the moment of firing
  Stored,   // the enemy's aimHeading
  Turning,  // an angle that grows with the age alone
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
// right at the leaving speed when `leaveAge` comes.
struct Behaviour {
  bool halts;
  int leaveAge;  // 0: never leaves
  FireWhen fire;
  Volley volley;
  bool aimsAtHalt;  // stores the angel's direction when it halts
  bool reaimsAt59;  // stores it again whenever age mod 60 is 59
};

struct EnemyKind {
  const char* name;  // for people reading dumps and tests; the game shows none
  Behaviour behaviour;
  int coins;  // burst on defeat
};

constexpr int kFirstKind = 1;
constexpr int kLastKind = 16;

// The row of kind 1..16.
const EnemyKind& KindOf(int kind);
