#include "soak/soak_player.h"

#include "platform/platform.h"

namespace soak {
namespace {

constexpr std::uint32_t kDirections[] = {kPadUp, kPadDown, kPadLeft, kPadRight};

// How long Z is held, by charge band: a tap, a lance, a fan, the sweeping
// row. The last band runs well past its threshold so that long holds occur.
struct HoldRange {
  int shortest, longest;
};
constexpr HoldRange kHolds[] = {{1, 29}, {30, 59}, {60, 90}, {91, 400}};

}  // namespace

std::uint64_t Dice::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Dice::Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

std::uint32_t BandDirections(int band) {
  // The title reads the directions in this order of bands: none, left, up,
  // right, down give progress 0, 1000, 2000, 3000, 4000.
  switch (band) {
    case 1: return kPadLeft;
    case 2: return kPadUp;
    case 3: return kPadRight;
    case 4: return kPadDown;
    default: return 0;
  }
}

FrameInput Player::Next(const GameState& state) {
  FrameInput input;
  if (state.scene == Scene::kTitle) {
    input = OnTitle();
  } else if (state.scene == Scene::kGameOver) {
    input = OnGameOver();
  } else if (state.paused != 0) {
    input = WhilePaused();
  } else {
    pauseLeft_ = -1;
    input = InPlay(state);
  }
  zHeld_ = (input.padBits & kPadZ) != 0;
  xLast_ = (input.padBits & kPadX) != 0;
  return input;
}

FrameInput Player::OnTitle() {
  FrameInput input;
  // A press needs Z up the frame before; now and then the title just waits.
  if (zHeld_ || dice_.OneIn(8)) return input;
  input.padBits = kPadZ | BandDirections(band_);
  band_ = (band_ + 1) % kStartingBands;
  zLeft_ = 1;
  return input;
}

FrameInput Player::InPlay(const GameState& state) {
  if (--directionsLeft_ <= 0) {
    directionsLeft_ = 1 + dice_.Below(12);
    directions_ = 0;
    // Opposite keys together happen too: the steering table settles them.
    for (std::uint32_t bit : kDirections) {
      if (dice_.OneIn(3)) directions_ |= bit;
    }
  }
  if (--zLeft_ <= 0) {
    if (zHeld_) {
      zHeld_ = false;
      zLeft_ = 1 + dice_.Below(20);
    } else {
      const HoldRange& hold = kHolds[dice_.Below(4)];
      zHeld_ = true;
      zLeft_ = hold.shortest + dice_.Below(hold.longest - hold.shortest + 1);
    }
  }
  FrameInput input;
  input.padBits = directions_ | (zHeld_ ? kPadZ : 0u);
  // Q does nothing in play, but a player's fingers find it.
  if (dice_.OneIn(500)) input.padBits |= kPadQ;
  // A pause needs a living angel and X up the frame before.
  if (state.lives >= 0 && !xLast_ && dice_.OneIn(700)) input.padBits |= kPadX;
  return input;
}

FrameInput Player::WhilePaused() {
  FrameInput input;
  if (pauseLeft_ < 0) {
    // Mostly short breaks; one in twenty a long one, while the shots and
    // coins in flight keep moving and are never culled.
    pauseLeft_ = dice_.OneIn(20) ? 2000 + dice_.Below(30000) : 2 + dice_.Below(120);
  }
  if (pauseLeft_ > 0) {
    --pauseLeft_;
    return input;
  }
  if (xLast_) return input;  // the press that leaves needs X up first
  input.padBits = dice_.OneIn(8) ? kPadQ : kPadX;
  pauseLeft_ = -1;
  return input;
}

FrameInput Player::OnGameOver() {
  FrameInput input;
  if (!dice_.OneIn(4)) input.padBits = kPadZ;
  return input;
}

}  // namespace soak
