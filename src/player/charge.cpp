#include "player/charge.h"

#include <limits>

#include "platform/platform.h"
#include "player/projectiles.h"
#include "state/input.h"
#include "state/pixels.h"

namespace {

// The first frame count of each band after the tap; the flash and level sound
// come at 30, 60 and 90, but the beam needs one frame more than its sound.
constexpr int kLanceFrames = 30;
constexpr int kSpreadFrames = 60;
constexpr int kBeamFrames = 91;
constexpr int kLevelFrames[] = {30, 60, 90};

struct Shot {
  double dx;       // from the angel's whole-pixel x
  double heading;  // radians
  double speed;
  ProjectileKind kind;
  int damage;
};

constexpr Shot kTap = {0, 0, 24, ProjectileKind::kArrow, 1};
// Stands where it is made and does not follow the angel.
constexpr Shot kLance = {48, 0, 0, ProjectileKind::kLance, 8};
// From up-right to down-right in steps of a 24th of pi.
constexpr Shot kSpread[] = {
    {0, -2 * kPi / 24, 24, ProjectileKind::kArrow, 5}, {0, -1 * kPi / 24, 24, ProjectileKind::kArrow, 5},
    {0, 0, 24, ProjectileKind::kArrow, 5},             {0, 1 * kPi / 24, 24, ProjectileKind::kArrow, 5},
    {0, 2 * kPi / 24, 24, ProjectileKind::kArrow, 5},
};
// Sixty arrows 12 pixels apart, so fast that they sweep the screen in the frame
// after they are made; those made beyond the field's edge still get their one
// test against the enemies before the culling frees them.
constexpr int kBeamArrows = 60;
constexpr double kBeamSpacing = 12;
constexpr Shot kBeamArrow = {0, 0, 640, ProjectileKind::kArrow, 99};

void Fire(GameState& state, double x, double y, const Shot& shot) {
  Projectile& slot = state.ProjectilePool[FindFreeSlot(state.ProjectilePool)];
  InitProjectile(slot, x + shot.dx, y, shot.heading, shot.speed, shot.kind, shot.damage);
}

SoundHandle SoundOf(ChargeBand band, const AssetTable& assets) {
  switch (band) {
    case ChargeBand::kTap: return assets.tapSound;
    case ChargeBand::kLance: return assets.lanceSound;
    case ChargeBand::kSpread: return assets.spreadSound;
    case ChargeBand::kBeam: return assets.beamSound;
  }
  return -1;
}

}  // namespace

ChargeBand BandOf(int chargeFrames) {
  if (chargeFrames >= kBeamFrames) return ChargeBand::kBeam;
  if (chargeFrames >= kSpreadFrames) return ChargeBand::kSpread;
  if (chargeFrames >= kLanceFrames) return ChargeBand::kLance;
  return ChargeBand::kTap;
}

void UpdateCharge(GameState& state, const AssetTable& assets) {
  // Only a held Z counts; the count is frozen, not reset, by a pause or the
  // death fall. It stops short of overflowing for a Z held for years.
  if (Held(state, Button::kZ) && state.chargeFrames < std::numeric_limits<int>::max()) {
    ++state.chargeFrames;
  }
  if (ReleasedThisFrame(state, Button::kZ)) {
    const ChargeBand band = BandOf(state.chargeFrames);
    FireChargeShot(state, band);
    PlayEffect(SoundOf(band, assets));
    state.chargeFrames = 0;
  }
  if (PressedThisFrame(state, Button::kX)) state.paused = 1;
}

void PlayChargeLevelSound(const GameState& state, const AssetTable& assets) {
  for (int level : kLevelFrames) {
    if (state.chargeFrames == level) PlayEffect(assets.chargeLevelSound);
  }
}

void FireChargeShot(GameState& state, ChargeBand band) {
  // The position the last frame's move produced, before this frame's clamp.
  const int x0 = ToPixel(state.playerX);
  const int y0 = ToPixel(state.playerY);
  switch (band) {
    case ChargeBand::kTap: Fire(state, x0, y0, kTap); break;
    case ChargeBand::kLance: Fire(state, x0, y0, kLance); break;
    case ChargeBand::kSpread:
      for (const Shot& arrow : kSpread) Fire(state, x0, y0, arrow);
      break;
    case ChargeBand::kBeam:
      for (int j = 0; j < kBeamArrows; ++j) Fire(state, x0 + kBeamSpacing * j, y0, kBeamArrow);
      break;
  }
}
