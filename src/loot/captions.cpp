#include "loot/captions.h"

#include "platform/platform.h"

namespace {

// The letter each glyph shows is fixed only by the character sheet; the
// comments spell what the sheet draws.
constexpr CaptionGlyph kScoreGlyphs[] = {
    {1, 0}, {2, 16}, {3, 32}, {4, 48}, {5, 64}, {6, 80},  // S C O R E :
};
constexpr CaptionGlyph kProgressGlyphs[] = {
    {4, 496}, {17, 512}, {23, 528}, {24, 544}, {6, 560},  // R A N K :
};
constexpr CaptionGlyph kExtendGlyphs[] = {
    {5, 272}, {27, 288}, {28, 304}, {5, 320}, {23, 336}, {29, 352},  // E X T E N D
};
constexpr CaptionGlyph kPauseGlyphs[] = {
    {26, 280}, {17, 296}, {25, 312}, {1, 328}, {5, 344},  // P A U S E
};
// Two words: x = 328 stays empty.
constexpr CaptionGlyph kStageGlyphs[] = {
    {4, 264}, {17, 280}, {23, 296}, {24, 312},  // R A N K
    {25, 344}, {26, 360},                       // U P
};
// Two words: x = 312 stays empty.
constexpr CaptionGlyph kGameOverGlyphs[] = {
    {18, 248}, {17, 264}, {19, 280}, {5, 296},  // G A M E
    {3, 328}, {20, 344}, {5, 360}, {4, 376},    // O V E R
};

}  // namespace

const Caption kScoreCaption{kScoreGlyphs, 0};
const Caption kProgressCaption{kProgressGlyphs, 0};
const Caption kExtendCaption{kExtendGlyphs, 160};
const Caption kPauseCaption{kPauseGlyphs, 240};
const Caption kStageCaption{kStageGlyphs, 160};
const Caption kGameOverCaption{kGameOverGlyphs, 232};

void DrawCaption(const AssetTable& assets, const Caption& caption) {
  for (const CaptionGlyph& g : caption.glyphs) {
    DrawPicture(g.x, caption.y, assets.characterSheet[g.glyph]);
  }
}
