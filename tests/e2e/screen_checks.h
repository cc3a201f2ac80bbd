// What the game's screen must show, told from its own pictures: the glyphs of
// the character sheet at the places every caption uses, the angel's tiles,
// the title picture and the sky colours.
#pragma once

#include <string>
#include <vector>

#include "e2e/picture.h"

namespace e2e {

inline constexpr Rgb kDaySky{128, 128, 255};
inline constexpr Rgb kEveningSky{255, 160, 0};

// Drawn pixels come out exact on a 24-bit screen; the tolerance only keeps a
// renderer's rounding from mattering.
inline constexpr int kTolerance = 8;

// The title picture's top-left corner.
inline constexpr int kTitleX = 160, kTitleY = 40;
// The angel's tile at the start of a game: its centre at (80, 240).
inline constexpr int kAngelStartX = 64, kAngelStartY = 224;

struct PlacedGlyph {
  int glyph;
  int x, y;
};

// Every caption's glyphs, as the game places them.
extern const std::vector<PlacedGlyph> kScoreCaption;
extern const std::vector<PlacedGlyph> kProgressCaption;
extern const std::vector<PlacedGlyph> kPauseCaption;
extern const std::vector<PlacedGlyph> kGameOverCaption;
// The score's seven digits at the top left, or the progress's four at the top
// right, showing `value`.
std::vector<PlacedGlyph> ScoreDigits(int value);
std::vector<PlacedGlyph> ProgressDigits(int value);
// The number the score's (or progress's) digits show, each place read as the
// digit glyph that matches best; -1 when a place shows no digit clearly.
int ShownScore(const Image& screen);
int ShownProgress(const Image& screen);

// The game's pictures, read once from the data folder of the source tree.
struct Scenery {
  static const Scenery& Get();
  bool Loaded() const;

  Image characters;  // 6 x 8 glyphs of 16 x 16
  Image angel;       // 6 tiles of 32 x 32 in a row
  Image heart;
  Image title;
  Image indicator;   // the sound keys' 5 tiles of 16 x 16 in a row

  Image Glyph(int number) const;
  Image AngelTile(int tile) const;
};

// The worst match among the glyphs: a caption counts as shown when every one
// of its glyphs is.
double CaptionMatch(const Image& screen, const std::vector<PlacedGlyph>& glyphs);

// How much of the title picture stands at its place.
double TitleMatch(const Image& screen);

// How well the sound keys' indicator over the top of the frame shows the
// effects' speaker muted (crossed out, no step of the level bar lit) or, with
// `muted` false, at full level (not crossed out, every step lit).
double IndicatorMatch(const Image& screen, bool muted);

// Where the angel's `tile` (drawn through the tint, if any) shows best with
// its top-left corner inside `area`.
Found FindAngel(const Image& screen, const Image& tile, const Box& area);

// The share of the open sky on the title screen, beside and below the title
// picture and above the clouds, that shows `sky`.
double TitleSkyShare(const Image& screen, const Rgb& sky);

// How much of `part` of the full-size `reference` shows, scaled by
// `scale`, in `screen` with the picture's top-left corner at (left, top).
// Each scaled pixel may come from any source pixel next to where it maps.
double ScaledMatch(const Image& screen, const Image& reference, const Box& part, int left, int top,
                   double scale);

}  // namespace e2e
