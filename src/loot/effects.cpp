#include "loot/effects.h"

#include <limits>

#include "loot/captions.h"
#include "platform/platform.h"
#include "shell/pixels.h"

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

void FreeEffect(Effect& fx) {
  fx.kind = 0;
  fx.timer = 0;
}

}  // namespace

void SpawnEffect(GameState& state, double x, double y, int kind) {
  int slot = 0;
  for (int s = 0; s < kEffectSlots; ++s) {
    if (state.EffectPool[s].kind == 0) {
      slot = s;
      break;
    }
  }
  Effect& fx = state.EffectPool[slot];
  fx.x = x;
  fx.y = y;
  fx.timer = 1;
  fx.kind = kind;
}

int UpdateEffects(GameState& state, const AssetTable& assets) {
  int marker = -1;
  for (int s = 0; s < kEffectSlots; ++s) {
    Effect& fx = state.EffectPool[s];
    switch (fx.kind) {
      case ScorePopup1:
      case ScorePopup2:
      case ScorePopup3:
        if (fx.timer % 3 != 0) {
          const int tile = fx.kind - ScorePopup1;
          // Its last showing frees it, and it is still drawn in that frame.
          if (fx.timer > kPopupLastTimer) FreeEffect(fx);
          DrawPicture(ToPixel(fx.x) - kPopupLeft, ToPixel(fx.y) - kPopupUp,
                      assets.scorePopupSheet[tile]);
        }
        break;
      case DefeatRing:
        if (fx.timer >= kRingEndTimer) {
          FreeEffect(fx);
        } else if (fx.timer >= 1) {
          FillDisc(ToPixel(fx.x), ToPixel(fx.y), kRingRadius[(fx.timer - 1) / 2],
                   MakeColour(0, 0, 0));
        }
        break;
      case ExtendMarker:
        marker = s;
        // An expired marker, wherever it stands, leaves no caption this frame.
        if (fx.timer > kMarkerLastTimer) {
          FreeEffect(fx);
          marker = -1;
        }
        break;
      default:
        break;
    }
    // Free slots count on too, harmlessly; the cap keeps one that has sat free
    // for years from overflowing.
    if (fx.timer < std::numeric_limits<int>::max()) ++fx.timer;
  }
  return marker;
}

void DrawExtendCaption(const GameState& state, const AssetTable& assets, int markerSlot) {
  if (markerSlot < 0) return;
  if (state.EffectPool[markerSlot].timer % 3 != 0) DrawCaption(assets, kExtendCaption);
}
