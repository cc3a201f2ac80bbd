#include "player/angel.h"


#include "platform/platform.h"
#include "state/field.h"
#include "state/pixels.h"

namespace {

constexpr double kSteerSpeed = 6.0;
constexpr int kHalfSize = 16;

constexpr int kFlyingTile = 0;
constexpr int kFallingTile = 3;
constexpr int kChargingTile = 4;

// The charge flash: a tint per level, shown on one frame in five.
constexpr int kFlashLevels[] = {30, 60, 90};
struct Tint {
  int red, green, blue;
};
constexpr Tint kFlashTints[] = {{0, 255, 0}, {0, 0, 255}, {255, 0, 0}};

void Set(GameState& state, double heading, double speed) {
  state.playerHeading = heading;
  state.playerSpeed = speed;
}

}  // namespace

// The keys are read in a fixed order and the first rule that matches decides,
// which settles every combination of opposite keys. Two opposite keys alone
// stop the angel facing right.
void SteerAngel(GameState& state) {
  if (state.upHeld != 0) {
    if (state.leftHeld != 0) {
      Set(state, 5 * kPi / 4, kSteerSpeed);
    } else if (state.rightHeld != 0) {
      Set(state, 7 * kPi / 4, kSteerSpeed);
    } else if (state.downHeld != 0) {
      Set(state, 0.0, 0.0);
    } else {
      Set(state, 3 * kPi / 2, kSteerSpeed);
    }
  } else if (state.downHeld != 0) {
    if (state.leftHeld != 0) {
      Set(state, 3 * kPi / 4, kSteerSpeed);
    } else if (state.rightHeld != 0) {
      Set(state, kPi / 4, kSteerSpeed);
    } else {
      Set(state, kPi / 2, kSteerSpeed);
    }
  } else if (state.leftHeld != 0) {
    if (state.rightHeld != 0) {
      Set(state, 0.0, 0.0);
    } else {
      Set(state, kPi, kSteerSpeed);
    }
  } else if (state.rightHeld != 0) {
    Set(state, 0.0, kSteerSpeed);
  } else {
    // Letting go stops the angel but keeps the way it faces.
    state.playerSpeed = 0.0;
  }
}

void ClampAngel(GameState& state) {
  if (state.playerX < 0.0) {
    state.playerX = 0.0;
  } else if (state.playerX > kScreenWidth) {
    state.playerX = kScreenWidth;
  }
  if (state.playerY < 0.0) state.playerY = 0.0;
  if (state.playerY > kScreenHeight && !LastLifeLost(state)) state.playerY = kScreenHeight;
}

void DrawAngel(const GameState& state, const AssetTable& assets) {
  if (!LastLifeLost(state) && state.flashPhase == 0) {
    for (int level = 0; level < 3; ++level) {
      if (state.chargeFrames >= kFlashLevels[level]) {
        const Tint& t = kFlashTints[level];
        SetTint(t.red, t.green, t.blue);
      }
    }
  }

  int tile = kFlyingTile;
  bool shown = true;
  if ((state.invincibleTimer != 0 && LastLifeLost(state)) || state.scene == Scene::kGameOver) {
    tile = kFallingTile;
  } else {
    if (state.chargeFrames > 0) tile = kChargingTile;
    // After a hit the angel blinks: hidden on every third frame of its
    // invincibility.
    shown = state.invincibleTimer == 0 || state.invincibleTimer % 3 != 0;
  }
  if (shown) {
    DrawPicture(ToPixel(state.playerX) - kHalfSize, ToPixel(state.playerY) - kHalfSize,
                assets.angelSheet[tile]);
  }
  SetTint(255, 255, 255);
}

void MoveAngel(GameState& state) {
  StepAlong(state.playerX, state.playerY, state.playerHeading, state.playerSpeed);
}
