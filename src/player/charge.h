// The angel's one weapon button: held, it charges; released, it fires one of
// four patterns chosen by how long it was held. The pause button is read here
// too, in the part of the frame that runs only while the angel lives and the
// game is not paused.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// What a release fires, by chargeFrames at that moment.
enum class ChargeBand {
  kTap,     // 0..29: one arrow
  kLance,   // 30..59: a lance standing ahead of the angel for four frames
  kSpread,  // 60..90: five arrows in a fan
  kBeam,    // 91 and more: sixty arrows in a row across the screen
};

ChargeBand BandOf(int chargeFrames);

// Every frame of unpaused play while the angel lives, right after steering:
// counts the frames Z is held, fires on its release, and pauses on X. A shot
// and a pause in the same frame both happen.
void UpdateCharge(GameState& state, const AssetTable& assets);

// The level sound, when the count stands exactly at 30, 60 or 90. Runs in every
// frame of unpaused play, alive or dead, so a count frozen on a level by the
// last hit sounds again each frame of the fall.
void PlayChargeLevelSound(const GameState& state, const AssetTable& assets);

// Creates the band's projectiles at the angel's whole-pixel position, each in
// the first free slot, in the order of the pattern.
void FireChargeShot(GameState& state, ChargeBand band);
