// What the coin tests share: hand-made coins, enemies and arrows, the drift a
// tier draws, and a fixture of a quiet game with no coin or effect about.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "game_frames.h"
#include "platform/platform.h"

namespace cointest {

inline const std::string kCoinSheet = "./data/coin.bmp";
inline const std::string kCoinSound = "./data/coin03.wav";

// Hand-made coins. A drift of 0 is no tier's, but it keeps a coin where the
// test put it, so only the rule under test moves it.
inline Coin Drifting(double x, double y, int tier, double vx = 0, int age = 0) {
  return Coin{x, y, tier, age, 0, vx, 0, 0};
}
inline Coin HomingAt(double x, double y, int tier) { return Coin{x, y, tier, 0, 1, -1.5, 0, 0}; }

// A kind-1 enemy never fires, halts or leaves; at speed 0 it stays put.
inline Enemy Sitting(double x, double y, int hp, int kind = 1) {
  return Enemy{x, y, 0, 0, 0, hp, kind, 1000};
}
inline Projectile StandingArrow(double x, double y, int damage = 1) {
  return Projectile{x, y, 0, 0, ProjectileKind::kArrow, 1, damage};
}

// The drift draw of each tier: RandomUpTo(draw) / 10 - a - b.
struct Drift {
  int draw;
  double a, b;
};
inline const Drift kDrift[] = {{8, 1.8, 0.4}, {6, 1.6, 0.3}, {6, 1.5, 0.3}};
inline double ExpectedDrift(int tier) {
  const Drift& d = kDrift[tier - 1];
  return RandomUpTo(d.draw) / 10.0 - d.a - d.b;
}

inline int CountOf(const std::vector<std::string>& files, const std::string& file) {
  return static_cast<int>(std::count(files.begin(), files.end(), file));
}

class CoinFrames : public gametest::GameFrames {
 protected:
  // A game under way, the angel at (x, y), the idle enemy of slot 0 holding
  // the field so no wave comes, no coin and no effect.
  void Quiet(double x = 320, double y = 240) {
    Playing(x, y);
    Empty();
  }
  void Empty() {
    for (Coin& c : state.CoinPool) c = Coin{};
    for (Effect& fx : state.EffectPool) fx = Effect{};
  }

  std::vector<int> LiveSlots() const {
    std::vector<int> slots;
    for (int slot = 0; slot < kCoinSlots; ++slot) {
      if (state.CoinPool[slot].tier != 0) slots.push_back(slot);
    }
    return slots;
  }

  // The popups in the effect pool, in slot order.
  std::vector<Effect> Popups() const {
    std::vector<Effect> popups;
    for (const Effect& fx : state.EffectPool) {
      if (fx.kind >= EffectKind::kScorePopup1 && fx.kind <= EffectKind::kScorePopup3) popups.push_back(fx);
    }
    return popups;
  }
};

inline void ExpectFreed(const Coin& c) {
  EXPECT_EQ(c.tier, 0);
  EXPECT_EQ(c.age, 0);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
}

}  // namespace cointest
