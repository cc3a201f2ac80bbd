// How the sound keys step the levels and how their indicator looks, the same
// on every backend that has the keys: a panel of indicator.bmp's tiles shown
// for a moment over the finished frame.
#pragma once

#include "platform/platform.h"

namespace sound_indicator {

// About a second and a half.
inline constexpr int kIndicatorFrames = 90;
inline constexpr int kStep = 10;

// indicator.bmp's tiles, 16 x 16, drawn at twice that size.
inline constexpr int kTile = 16;
inline constexpr int kScale = 2;
inline constexpr int kSpeakerTile = 0;
inline constexpr int kNoteTile = 1;
inline constexpr int kCrossTile = 2;
inline constexpr int kLitTile = 3;
inline constexpr int kUnlitTile = 4;
inline constexpr int kSteps = 100 / kStep;
inline constexpr int kStepPitch = 17;

// The panel, centred near the top where the HUD leaves room.
inline constexpr int kPanelWidth = 224;
inline constexpr int kPanelHeight = 48;
inline constexpr int kPanelX = (kScreenWidth - kPanelWidth) / 2;
inline constexpr int kPanelY = 16;

}  // namespace sound_indicator
