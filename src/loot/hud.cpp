#include "loot/hud.h"

#include <algorithm>

#include "loot/captions.h"
#include "platform/platform.h"

namespace {

constexpr int kScoreDigits = 7;
constexpr int kScoreX = 96;
constexpr int kLargestScoreShown = 9'999'999;
constexpr int kProgressDigits = 4;
constexpr int kProgressX = 576;
constexpr int kGlyphWidth = 16;
constexpr int kHeartSpacing = 16;
constexpr int kHeartY = 16;
constexpr int kMostHearts = 1000;

int PowerOfTen(int exponent) {
  int power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

}  // namespace

void DigitsOf(int value, int count, int* digits) {
  // Peeled from the top: each digit is what is left once the digits already
  // found, scaled to this place, are taken away.
  int found = 0;
  for (int i = 0; i < count; ++i) {
    const int place = PowerOfTen(count - 1 - i);
    digits[i] = (value - found * 10 * place) / place;
    found = found * 10 + digits[i];
  }
}

void DrawDigits(const AssetTable& assets, int value, int count, int x0) {
  int digits[kHudDigits];
  DigitsOf(value, count, digits);
  for (int i = 0; i < count; ++i) {
    DrawPicture(x0 + kGlyphWidth * i, 0, assets.characterSheet[kFirstDigitGlyph + digits[i]]);
  }
}

void DrawHud(const GameState& state, const AssetTable& assets) {
  DrawCaption(assets, kScoreCaption);
  if (state.score > kLargestScoreShown) {
    // Seven digits cannot hold more: a larger score shows as all nines.
    for (int i = 0; i < kScoreDigits; ++i) {
      DrawPicture(kScoreX + kGlyphWidth * i, 0, assets.characterSheet[kFirstDigitGlyph + 9]);
    }
  } else {
    DrawDigits(assets, state.score, kScoreDigits, kScoreX);
  }
  DrawCaption(assets, kProgressCaption);
  DrawDigits(assets, state.progress, kProgressDigits, kProgressX);

  // Spare lives only: the life being played is not shown. The hearts run on
  // off the right edge; the limit is far beyond the few hundred extra lives
  // a score can buy, and keeps any count's frame to a bounded drawing.
  if (state.scene == Scene::kPlay) {
    const int hearts = std::min(state.lives, kMostHearts);
    for (int i = 0; i < hearts; ++i) {
      DrawPicture(kHeartSpacing * i, kHeartY, assets.heartPicture);
    }
  }
}

void RecordHudDigits(GameState& state) {
  // The all-nines score leaves the score's digits as they were.
  if (state.score <= kLargestScoreShown) DigitsOf(state.score, kScoreDigits, state.hudDigits);
  DigitsOf(state.progress, kProgressDigits, state.hudDigits);
}
