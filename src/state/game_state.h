// The one record of everything that changes while the game runs.
//
// Created once, zero-filled, given its start-up values, and handed by reference
// to every step of the frame. The pools are fixed arrays inside it: nothing is
// allocated after start-up. Most fields have one writer, the subsystem named
// beside them; where another writes too, the note says who and why.
#pragma once

#include <cstdint>

// Stored as the int it always was: the state's layout and its dumps keep
// the numbers.
enum class Scene : int { kTitle = 0, kPlay = 1, kGameOver = 2 };

// Positions are pixels of the 640 x 480 drawing area, y downwards; headings are
// radians from +x towards +y (0 right, kPi / 2 down). Every heading in the game
// is a fraction of this eight-digit pi, and the tables were tuned with it, so
// it stays as it is rather than the library's longer constant.
constexpr double kPi = 3.14159265;

// ---- Pool records ---------------------------------------------------------------
// A slot is free when its key field (`kind` or `tier`) is 0, and freeing writes
// only that field: the other fields keep their last values until the slot is
// taken again, and some rules read them in between.

// An enemy on the field (enemies/).
struct Enemy {
  double x;
  double y;
  double heading;     // radians from +x towards +y
  double speed;       // pixels per frame along heading
  double aimHeading;  // a stored direction, read only by the kinds that write it
  int hp;
  int kind;  // 0 free, else its EnemyKind's number (enemies/kinds.h)
  int age;   // frames lived, 0 at spawn
};

enum class ProjectileKind : int { kFree = 0, kEnemyBullet = 1, kArrow = 2, kLance = 3 };

// One of the angel's shots or an enemy bullet (player/).
struct Projectile {
  double x;
  double y;
  double heading;  // direction of motion and of the picture
  double speed;    // 0 for the lance
  ProjectileKind kind;
  int age;         // 1 when created
  int damage;      // hit points an angel's shot takes; 1 for enemy bullets
};

// A coin (loot/).
struct Coin {
  double x;
  double y;
  int tier;  // 0 free; 1, 2, 3 worth 100, 50, 10
  int age;
  std::uint8_t homing;  // 1 once drawn in towards the angel
  double vx;
  double vy;
  double heading;  // direction of the last homing step
};

enum class EffectKind : int {
  kNone = 0,          // a free slot
  kScorePopup1 = 1,   // the points of a tier-1 coin where it was collected
  kScorePopup2 = 2,
  kScorePopup3 = 3,
  kDefeatRing = 4,    // a ring growing where an enemy fell
  kExtendMarker = 5,  // draws nothing; while it lives the extend caption blinks
};

// A short effect: a score popup, a defeat ring or the extend marker (loot/).
struct Effect {
  double x;
  double y;
  int timer;  // 1 when started
  EffectKind kind;
};

constexpr int kEnemySlots = 64;
constexpr int kProjectileSlots = 512;
constexpr int kCoinSlots = 1024;
constexpr int kEffectSlots = 120;
constexpr int kClouds = 10;
constexpr int kHudDigits = 7;

// ---- The state record ---------------------------------------------------------------

struct GameState {
  // Scenes (shell/scenes.cpp). The angel's steps move the game on too:
  // player/charge.cpp pauses on X, player/lives.cpp ends the game.
  Scene scene;
  int paused;  // 1 while a game is paused

  // Input (state/input.cpp): this frame's flags and the buttons'
  // previous-frame latches
  int upHeld, downHeld, leftHeld, rightHeld;
  int zHeld, xHeld, qHeld;
  int zWasHeld, xWasHeld, qWasHeld;

  // The angel (player/). A new game resets it (shell/scenes.cpp), and an
  // extra life adds to `lives` (loot/score.cpp).
  double playerX, playerY;
  double playerHeading;
  double playerSpeed;
  int flashPhase;  // 0..4, the charge flash's counter
  int chargeFrames;
  int lives;  // spare lives; kLastLifeLost after the last hit, see LastLifeLost
  int invincibleTimer;

  // Progress (enemies/progress.cpp) and stages (shell/sky.cpp)
  int progress;  // 0..5000
  int progressTimer;
  int stage;  // 0..5
  int stageFadeTimer;
  std::uint8_t skyIndex;  // 0 day, 1 evening, 2 night
  int cloudUpperX[kClouds];
  int cloudLowerX[kClouds];

  // Score (loot/score.cpp) and the digits the HUD last showed (loot/hud.cpp)
  int score;
  int nextExtendScore;
  int extendCount;
  int hudDigits[kHudDigits];  // the score's digits, then the progress's over the first four

  // Pools: each record's section above says which subsystem keeps it
  Enemy EnemyPool[kEnemySlots];
  Effect EffectPool[kEffectSlots];
  Projectile ProjectilePool[kProjectileSlots];
  Coin CoinPool[kCoinSlots];
};

// The last hit sets `lives` to this; the angel then falls, collects nothing,
// is steered by nothing and is drawn falling. A bullet met on the very frame
// the fall ends counts `lives` one further down, so every negative count means
// the same.
constexpr int kLastLifeLost = -1;
inline bool LastLifeLost(const GameState& state) { return state.lives < 0; }

// Zero-fills the record and gives it the values it has when the program
// starts: the title screen, every latch 0, the cloud rows 72 pixels apart.
void InitGameState(GameState& state);
