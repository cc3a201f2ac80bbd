// Every caption the game shows: fixed glyphs of the character sheet at fixed
// places. There is no text rendering; a caption is its table.
#pragma once

#include <span>

#include "state/asset_table.h"

struct CaptionGlyph {
  int glyph;  // tile of the character sheet
  int x;      // left edge on screen
};

struct Caption {
  std::span<const CaptionGlyph> glyphs;
  int y;  // top edge of every glyph
};

extern const Caption kScoreCaption;     // "SCORE:", every frame
extern const Caption kProgressCaption;  // "RANK:", every frame
extern const Caption kExtendCaption;    // "EXTEND", blinking after an extra life
extern const Caption kPauseCaption;     // "PAUSE", while paused
extern const Caption kStageCaption;     // "RANK UP", blinking when the stage rises
extern const Caption kGameOverCaption;  // "GAME OVER", on the game-over screen

// Glyph 7 + d shows the digit d.
constexpr int kFirstDigitGlyph = 7;

// Draws the caption's glyphs in table order, black keyed out.
void DrawCaption(const AssetTable& assets, const Caption& caption);
