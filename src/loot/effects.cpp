#include "loot/effects.h"

#include <limits>

#include "loot/captions.h"
#include "platform/platform.h"
#include "state/pixels.h"
#include "state/pools.h"

namespace {

// A popup shows for 16 frames, blinking off on every third.
constexpr int kPopupLastTimer = 15;
constexpr int kPopupLeft = 4;
constexpr int kPopupUp = 6;
// The ring grows every second frame and is gone at 13.
constexpr int kRingRadius[] = {1, 9, 17, 24, 30, 35};
constexpr int kRingEndTimer = 13;
// The extend caption blinks for two seconds.
constexpr int kMarkerLastTimer = 120;

// The popups' tiles follow their kinds.
int PopupTile(EffectKind kind) {
  return static_cast<int>(kind) - static_cast<int>(EffectKind::kScorePopup1);
}

void FreeEffect(Effect& fx) {
  fx.kind = EffectKind::kNone;
  fx.timer = 0;
}

}  // namespace

void SpawnEffect(GameState& state, double x, double y, EffectKind kind) {
  Effect& fx = state.EffectPool[FindFreeSlot(state.EffectPool)];
  fx.x = x;
  fx.y = y;
  fx.timer = 1;
  fx.kind = kind;
}

void DrawEffects(const GameState& state, const AssetTable& assets) {
  for (const Effect& fx : state.EffectPool) {
    switch (fx.kind) {
      case EffectKind::kScorePopup1:
      case EffectKind::kScorePopup2:
      case EffectKind::kScorePopup3:
        if (fx.timer % 3 != 0) {
          DrawPicture(ToPixel(fx.x) - kPopupLeft, ToPixel(fx.y) - kPopupUp,
                      assets.scorePopupSheet[PopupTile(fx.kind)]);
        }
        break;
      case EffectKind::kDefeatRing:
        if (fx.timer >= 1 && fx.timer < kRingEndTimer) {
          FillDisc(ToPixel(fx.x), ToPixel(fx.y), kRingRadius[(fx.timer - 1) / 2],
                   MakeColour(0, 0, 0));
        }
        break;
      default:
        break;
    }
  }
}

void DrawExtendCaption(const GameState& state, const AssetTable& assets) {
  // The last marker in slot order decides, and one that expires this frame
  // hides the caption even when an earlier marker still lives.
  int marker = -1;
  for (int s = 0; s < kEffectSlots; ++s) {
    const Effect& fx = state.EffectPool[s];
    if (fx.kind == EffectKind::kExtendMarker) marker = fx.timer > kMarkerLastTimer ? -1 : s;
  }
  // Hidden on every third frame, counted as AgeEffects leaves the timer.
  if (marker >= 0 && (state.EffectPool[marker].timer + 1) % 3 != 0) {
    DrawCaption(assets, kExtendCaption);
  }
}

void AgeEffects(GameState& state) {
  for (Effect& fx : state.EffectPool) {
    switch (fx.kind) {
      case EffectKind::kScorePopup1:
      case EffectKind::kScorePopup2:
      case EffectKind::kScorePopup3:
        // Its last showing frees it; it has still been drawn in that frame.
        if (fx.timer % 3 != 0 && fx.timer > kPopupLastTimer) FreeEffect(fx);
        break;
      case EffectKind::kDefeatRing:
        if (fx.timer >= kRingEndTimer) FreeEffect(fx);
        break;
      case EffectKind::kExtendMarker:
        if (fx.timer > kMarkerLastTimer) FreeEffect(fx);
        break;
      default:
        break;
    }
    // Free slots count on too, harmlessly; the cap keeps one that has sat free
    // for years from overflowing.
    if (fx.timer < std::numeric_limits<int>::max()) ++fx.timer;
  }
}
