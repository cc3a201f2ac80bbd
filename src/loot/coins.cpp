#include "loot/coins.h"

#include <cmath>
#include <limits>

#include "loot/effects.h"
#include "loot/score.h"
#include "platform/platform.h"
#include "state/field.h"
#include "state/maths.h"
#include "state/pixels.h"

namespace {

// Tier by the angel's distance from the enemy when it fell: the closer, the
// richer and, on average, the faster the coins drift.
struct Tier {
  int points;
  int driftDraw;  // r = RandomUpTo(driftDraw), drift r / 10 - a - b
  double driftA, driftB;
};
constexpr Tier kTiers[] = {
    {100, 8, 1.8, 0.4},
    {50, 6, 1.6, 0.3},
    {10, 6, 1.5, 0.3},
};
constexpr double kTier1Within = 96;
constexpr double kTier2Within = 196;

// A burst lands on whole-pixel offsets -6..74 from the enemy's centre.
constexpr int kOffsetDraw = 800;
constexpr int kOffsetBack = 6;

// Half-sizes of the boxes: the coin's, the angel's for pickup, and the wider
// one round the angel that draws coins in.
constexpr double kCoinHalf = 12;
constexpr double kPickupHalf = 12;
constexpr double kPullHalf = 36;
constexpr double kHomingStep = 8;

// Four frames per tile, three tiles per spin.
constexpr int kSpinFrames = 12;
constexpr int kTileFrames = 4;
constexpr int kHalfSize = 16;

bool IsTier(int tier) { return tier >= 1 && tier <= 3; }

// The coin's box overlaps the box of half-size `half` round (px, py); boxes
// that only touch along an edge do not.
bool Overlaps(const Coin& c, double px, double py, double half) {
  return c.x + kCoinHalf > px - half && c.y + kCoinHalf > py - half &&
         c.x - kCoinHalf < px + half && c.y - kCoinHalf < py + half;
}

void FreeCoin(Coin& c) {
  c.tier = 0;
  c.age = 0;
  c.x = 0;
  c.y = 0;
}

}  // namespace

void InitCoin(Coin& coin, double x, double y, int tier) {
  coin.x = x;
  coin.y = y;
  coin.tier = tier;
  coin.age = 0;
  coin.homing = 0;
  const Tier& t = kTiers[IsTier(tier) ? tier - 1 : 2];
  coin.vx = RandomUpTo(t.driftDraw) / 10.0 - t.driftA - t.driftB;
  coin.vy = 0;
}

void BurstCoins(GameState& state, double angelX, double angelY, int enemySlot, int count) {
  const Enemy& e = state.EnemyPool[enemySlot];
  const double distance = std::sqrt((e.x - angelX) * (e.x - angelX) + (e.y - angelY) * (e.y - angelY));
  const int tier = distance < kTier1Within ? 1 : distance < kTier2Within ? 2 : 3;
  for (int i = 0; i < count; ++i) {
    const int ox = RandomUpTo(kOffsetDraw) / 10 - kOffsetBack;
    const int oy = RandomUpTo(kOffsetDraw) / 10 - kOffsetBack;
    InitCoin(state.CoinPool[FindFreeSlot(state.CoinPool)], e.x + ox, e.y + oy, tier);
  }
}

void CollectCoins(GameState& state, const AssetTable& assets) {
  // The falling angel collects nothing and draws nothing in.
  if (LastLifeLost(state)) return;
  // Where the last frame's move left the angel, before this frame's clamp.
  const double px = state.playerX;
  const double py = state.playerY;
  for (Coin& c : state.CoinPool) {
    if (c.tier == 0) continue;
    // The pickup box lies inside the pull box, rounding and all (a - 36 is
    // never above a - 12), so a coin outside the pull box is outside both:
    // most coins of a crowded screen are, and they cost one test.
    static_assert(kPickupHalf <= kPullHalf);
    if (!Overlaps(c, px, py, kPullHalf)) continue;
    if (Overlaps(c, px, py, kPickupHalf)) {
      const int tier = c.tier;
      AddScore(state, IsTier(tier) ? kTiers[tier - 1].points : 0);
      SpawnEffect(state, c.x, c.y - 20, ScorePopupOf(tier));
      FreeCoin(c);
      PlayEffect(assets.coinSound);
    }
    // Once drawn in, a coin stays drawn in: charging afterwards does not let
    // it go.
    if (state.chargeFrames == 0 && c.tier != 0) c.homing = 1;
  }
}

void CullCoins(Coin (&pool)[kCoinSlots]) {
  for (Coin& c : pool) {
    if (c.tier == 0) continue;
    if (IsOutside(kCoinField, c.x, c.y)) FreeCoin(c);
  }
}

void DrawCoins(const Coin (&pool)[kCoinSlots], const AssetTable& assets) {
  for (const Coin& c : pool) {
    if (!IsTier(c.tier)) continue;
    // Ages start at 0 and only grow (a loaded state's too), so the unsigned
    // remainder is the same and cheaper than the signed one.
    const int spin = static_cast<int>(static_cast<unsigned>(c.age) % kSpinFrames / kTileFrames);
    DrawPicture(ToPixel(c.x) - kHalfSize, ToPixel(c.y) - kHalfSize,
                assets.coinSheet[3 * (c.tier - 1) + spin]);
  }
}

void MoveCoins(GameState& state) {
  // The homing coins' headings, cosines and sines are worked out a block of
  // slots at a time, several at once (HeadingsAndCosSins), and then every coin
  // of the block moves in slot order as it always has.
  constexpr int kBlock = 64;
  static_assert(kCoinSlots % kBlock == 0);
  for (int first = 0; first < kCoinSlots; first += kBlock) {
    Coin* const block = state.CoinPool + first;
    double dy[kBlock], dx[kBlock], heading[kBlock], cos[kBlock], sin[kBlock];
    int homing = 0;
    for (int i = 0; i < kBlock; ++i) {
      const Coin& c = block[i];
      if (c.tier == 0 || c.homing == 0) continue;
      dy[homing] = state.playerY - c.y;
      dx[homing] = state.playerX - c.x;
      ++homing;
    }
    HeadingsAndCosSins(homing, dy, dx, heading, cos, sin);
    int next = 0;
    for (int i = 0; i < kBlock; ++i) {
      Coin& c = block[i];
      if (c.tier == 0) continue;
      if (c.homing == 0) {
        c.x += c.vx;
        c.y += c.vy;
      } else {
        // A fixed step, so near the angel it overshoots and comes back: the
        // pickup, which needs less than 24 on each axis, takes it first.
        c.heading = heading[next];
        StepBy(c.x, c.y, cos[next], sin[next], kHomingStep);
        ++next;
      }
      if (c.age < std::numeric_limits<int>::max()) ++c.age;
    }
  }
}
