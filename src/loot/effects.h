// Short marks of events: the points of a collected coin, a ring where an enemy
// fell, and the blinking caption after an extra life. One pool; each drawn
// frame draws them all, then ages and expires them.
#pragma once

#include "state/asset_table.h"
#include "state/game_state.h"

// The popup of a coin of tier 1..3: the popups are numbered as the tiers.
constexpr EffectKind ScorePopupOf(int tier) {
  return static_cast<EffectKind>(static_cast<int>(EffectKind::kScorePopup1) + tier - 1);
}

// Starts an effect in the first free slot, or in slot 0 when all are taken.
void SpawnEffect(GameState& state, double x, double y, EffectKind kind);

// In the drawing of Play and GameOver, paused or not: every popup (hidden on
// every third frame) and every growing ring, in slot order.
void DrawEffects(const GameState& state, const AssetTable& assets);

// After the projectiles: the extend caption while the marker lives, hidden on
// every third frame.
void DrawExtendCaption(const GameState& state, const AssetTable& assets);

// After the frame is drawn, in Play and GameOver: expires what has run its
// course and counts every slot's timer on. Effects live by drawn frames, so
// they keep fading on a paused or game-over screen.
void AgeEffects(GameState& state);
