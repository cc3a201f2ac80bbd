/*
 * Checks the game state a frame leaves against fixed rules, counts live pool slots, forces every
 * pool full with random but plausible records, and reads back the best-score file. BrokenRule
 * walks a table of counter ranges through member pointers, then the scene, angel, clouds and each
 * pool, and stops at the first failure, building its text with Problem. FillPools draws every
 * value from one Dice, so the same dice state gives the same fill. StoredRecord accepts the file
 * only when RecordText's head and tail surround plain decimal digits.
 */
#include "soak/soak_checks.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "enemies/kinds.h"
#include "record_text.h"

namespace soak {
namespace {

// The record's text around its digits.
using testsupport::kRecordName;
// RecordText of an empty score is the head followed by kRecordSuffix, so dropping the suffix's
// length leaves the text that comes before the digits.
const std::string kRecordHead =
    testsupport::RecordText("").substr(0, testsupport::RecordText("").size() - testsupport::kRecordSuffix.size());
const std::string& kRecordTail = testsupport::kRecordSuffix;

// One rule of the state: its name and whether a value keeps it.
struct Range {
  const char* name;
  // A pointer to member lets the single loop in BrokenRule read each counter straight from the
  // table.
  int GameState::*field;
  int low, high;
};

// After the last life the count can go one further down: a bullet on the
// very frame the fall ends (see HitAngel).
constexpr Range kRanges[] = {
    {"paused", &GameState::paused, 0, 1},
    {"flashPhase", &GameState::flashPhase, 0, 4},
    {"chargeFrames", &GameState::chargeFrames, 0, 1'000'000'000},
    {"lives", &GameState::lives, -2, 1'000'000},
    {"invincibleTimer", &GameState::invincibleTimer, 0, 120},
    {"progress", &GameState::progress, 0, 5000},
    {"progressTimer", &GameState::progressTimer, 0, 299},
    {"stage", &GameState::stage, 0, 5},
    {"stageFadeTimer", &GameState::stageFadeTimer, 0, 120},
    {"score", &GameState::score, 0, 2'147'483'647},
    {"extendCount", &GameState::extendCount, 0, 1'000'000},
};

// %.17g prints any int exactly, so lives of -3 gives "lives out of range: -3".
std::string Problem(const std::string& where, const char* what, double value) {
  char number[64];
  std::snprintf(number, sizeof number, "%.17g", value);
  return where + " " + what + " " + number;
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

std::string Slot(const char* pool, int slot) { return std::string(pool) + "[" + std::to_string(slot) + "]"; }

// Next() >> 11 keeps the top 53 bits, and dividing by 2^53 maps them into [0, 1), so the result
// lies in [low, high): Uniform(dice, 0, 640) never returns 640.
double Uniform(Dice& dice, double low, double high) {
  return low + (high - low) * static_cast<double>(dice.Next() >> 11) / 9007199254740992.0;
}

}  // namespace

// Checks run in a fixed order and return at the first failure, so a report names one rule; every
// bound is inclusive at both ends.
std::string BrokenRule(const GameState& state) {
  for (const Range& r : kRanges) {
    const int value = state.*r.field;
    if (value < r.low || value > r.high) return Problem(r.name, "out of range:", value);
  }
  const int scene = static_cast<int>(state.scene);
  if (scene < 0 || scene > static_cast<int>(Scene::kGameOver)) return Problem("scene", "out of range:", scene);
  if (state.skyIndex > 2) return Problem("skyIndex", "out of range:", state.skyIndex);
  if (!Finite(state.playerX, state.playerY)) return Problem("angel", "not finite at x", state.playerX);
  for (int i = 0; i < kClouds; ++i) {
    for (int x : {state.cloudUpperX[i], state.cloudLowerX[i]}) {
      // Both cloud rows share the band from -72 to 648 inclusive.
      if (x < -72 || x > 648) return Problem("cloud " + std::to_string(i), "off its band:", x);
    }
  }
  for (int s = 0; s < kEnemySlots; ++s) {
    const Enemy& e = state.EnemyPool[s];
    // Kind 0 marks a free slot, so only live records must have finite positions.
    if (e.kind < 0 || e.kind > kKindCount) return Problem(Slot("EnemyPool", s), "kind", e.kind);
    if (e.kind != 0 && !Finite(e.x, e.y)) return Problem(Slot("EnemyPool", s), "not finite at x", e.x);
  }
  for (int s = 0; s < kProjectileSlots; ++s) {
    const Projectile& p = state.ProjectilePool[s];
    const int kind = static_cast<int>(p.kind);
    if (kind < 0 || kind > static_cast<int>(ProjectileKind::kLance)) return Problem(Slot("ProjectilePool", s), "kind", kind);
    if (p.kind != ProjectileKind::kFree && !Finite(p.x, p.y)) return Problem(Slot("ProjectilePool", s), "not finite at x", p.x);
  }
  for (int s = 0; s < kCoinSlots; ++s) {
    const Coin& c = state.CoinPool[s];
    if (c.tier < 0 || c.tier > 3) return Problem(Slot("CoinPool", s), "tier", c.tier);
    if (c.tier != 0 && !Finite(c.x, c.y)) return Problem(Slot("CoinPool", s), "not finite at x", c.x);
  }
  for (int s = 0; s < kEffectSlots; ++s) {
    const Effect& fx = state.EffectPool[s];
    const int kind = static_cast<int>(fx.kind);
    if (kind < 0 || kind > static_cast<int>(EffectKind::kExtendMarker)) return Problem(Slot("EffectPool", s), "kind", kind);
  }
  return "";
}

PoolCounts LiveSlots(const GameState& state) {
  PoolCounts live{};
  // Each comparison yields a bool that adds 0 or 1.
  for (const Enemy& e : state.EnemyPool) live[0] += e.kind != 0;
  for (const Effect& fx : state.EffectPool) live[1] += fx.kind != EffectKind::kNone;
  for (const Projectile& p : state.ProjectilePool) live[2] += p.kind != ProjectileKind::kFree;
  for (const Coin& c : state.CoinPool) live[3] += c.tier != 0;
  return live;
}

void FillPools(GameState& state, Dice& dice) {
  const double turn = 2 * kPi;
  // The order of draws is part of the result: adding or moving one draw changes every later value
  // taken from the same dice.
  for (Enemy& e : state.EnemyPool) {
    e.x = Uniform(dice, 0, 640);
    e.y = Uniform(dice, 0, 480);
    e.heading = Uniform(dice, -turn, turn);
    e.speed = Uniform(dice, 0, 6);
    e.aimHeading = Uniform(dice, -turn, turn);
    e.hp = 1 + dice.Below(99);
    // Below(kKindCount) gives 0 to kKindCount - 1, so kinds run 1 to kKindCount: never free and
    // always within BrokenRule's bound.
    e.kind = 1 + dice.Below(kKindCount);
    e.age = dice.Below(420);
  }
  for (Effect& fx : state.EffectPool) {
    fx.x = Uniform(dice, 0, 640);
    fx.y = Uniform(dice, 0, 480);
    fx.kind = static_cast<EffectKind>(1 + dice.Below(static_cast<int>(EffectKind::kExtendMarker)));
    fx.timer = 1 + dice.Below(120);
  }
  for (Projectile& p : state.ProjectilePool) {
    p.x = Uniform(dice, -32, 672);
    p.y = Uniform(dice, -32, 512);
    p.heading = Uniform(dice, -turn, turn);
    p.kind = static_cast<ProjectileKind>(1 + dice.Below(static_cast<int>(ProjectileKind::kLance)));
    // Lances get speed 0 and enemy bullets damage 1; the other kinds draw both.
    p.speed = p.kind == ProjectileKind::kLance ? 0 : Uniform(dice, 0, 24);
    p.age = 1 + dice.Below(4);
    p.damage = p.kind == ProjectileKind::kEnemyBullet ? 1 : 1 + dice.Below(99);
  }
  for (Coin& c : state.CoinPool) {
    c.x = Uniform(dice, -96, 736);
    c.y = Uniform(dice, -96, 576);
    // Tiers 1 to 3, so every coin is live.
    c.tier = 1 + dice.Below(3);
    c.age = dice.Below(1000);
    c.homing = static_cast<std::uint8_t>(dice.Below(2));
    c.vx = Uniform(dice, -2.2, 0);
    c.vy = 0;
    c.heading = Uniform(dice, -turn, turn);
  }
}

std::optional<int> StoredRecord() {
  std::ifstream in(kRecordName, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // At least one character must lie between head and tail.
  if (text.size() <= kRecordHead.size() + kRecordTail.size()) return std::nullopt;
  if (text.compare(0, kRecordHead.size(), kRecordHead) != 0) return std::nullopt;
  if (text.compare(text.size() - kRecordTail.size(), kRecordTail.size(), kRecordTail) != 0) {
    return std::nullopt;
  }
  const std::string digits =
      text.substr(kRecordHead.size(), text.size() - kRecordHead.size() - kRecordTail.size());
  // Plain decimal as the game prints it: no sign, no leading zero, fits an int.
  if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  // Ten digits at most keep the sum within long long; "0" alone passes the check above, but "01"
  // does not.
  long long value = 0;
  for (char c : digits) {
    // A sign, a space or any other character yields nothing.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Ten digits can still exceed an int: "2147483648" passes the length check and is refused here.
  if (value > 2'147'483'647) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace soak
