/*
 * Reads the game's HUD and captions off a screenshot by comparing it with the game's own pictures,
 * loaded once through Scenery::Get. Captions and numbers are lists of placed glyphs, each a 16 x
 * 16 cell cut from the character sheet. CaptionMatch takes the worst glyph's SpriteMatch, and
 * ShownNumber reads each digit place as the best digit match above 0.95. The indicator, title, sky
 * and scaled checks build on the same SpriteMatch and ShareOf with the shared kTolerance.
 */
#include "e2e/screen_checks.h"

#include <algorithm>
#include <cmath>

namespace e2e {

const std::vector<PlacedGlyph> kScoreCaption = {{1, 0, 0},  {2, 16, 0}, {3, 32, 0},
                                                {4, 48, 0}, {5, 64, 0}, {6, 80, 0}};
const std::vector<PlacedGlyph> kProgressCaption = {
    {4, 496, 0}, {17, 512, 0}, {23, 528, 0}, {24, 544, 0}, {6, 560, 0}};
const std::vector<PlacedGlyph> kPauseCaption = {
    {26, 280, 240}, {17, 296, 240}, {25, 312, 240}, {1, 328, 240}, {5, 344, 240}};
const std::vector<PlacedGlyph> kGameOverCaption = {{18, 248, 232}, {17, 264, 232}, {19, 280, 232},
                                                   {5, 296, 232},  {3, 328, 232},  {20, 344, 232},
                                                   {5, 360, 232},  {4, 376, 232}};

namespace {

// Glyph 7 + d is the digit d.
std::vector<PlacedGlyph> Digits(int value, int count, int x0) {
  std::vector<PlacedGlyph> glyphs;
  // place starts at 10 to the power count - 1, e.g. 1000 for four digits, so the first glyph
  // placed is the highest digit.
  int place = 1;
  for (int i = 1; i < count; ++i) place *= 10;
  for (int i = 0; i < count; ++i, place /= 10)
    glyphs.push_back({7 + value / place % 10, x0 + 16 * i, 0});
  return glyphs;
}

}  // namespace

// Seven score digits from x 96, just right of the score caption's six glyphs at 0 to 80; four
// progress digits from x 576.
std::vector<PlacedGlyph> ScoreDigits(int value) { return Digits(value, 7, 96); }
std::vector<PlacedGlyph> ProgressDigits(int value) { return Digits(value, 4, 576); }

namespace {

// The glyphs' keyed-out pixels show whatever flies behind the HUD; only the
// drawn ones are read.
int ShownNumber(const Image& screen, int count, int x0) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    int best = -1;
    // Starting at 0.95, a digit counts only when it beats that threshold, and a later digit must
    // beat the best so far.
    double bestMatch = 0.95;
    for (int digit = 0; digit < 10; ++digit) {
      const double match = SpriteMatch(screen, Scenery::Get().Glyph(7 + digit), x0 + 16 * i, 0, kTolerance);
      if (match > bestMatch) {
        best = digit;
        bestMatch = match;
      }
    }
    // One unreadable place makes the whole number -1 rather than a partial value.
    if (best < 0) return -1;
    value = value * 10 + best;
  }
  return value;
}

}  // namespace

int ShownScore(const Image& screen) { return ShownNumber(screen, 7, 96); }
int ShownProgress(const Image& screen) { return ShownNumber(screen, 4, 576); }

const Scenery& Scenery::Get() {
  // The lambda runs once, on the first call, under C++'s thread-safe static initialisation; every
  // later call returns the same pictures.
  static const Scenery scenery = [] {
    const std::string data = CORVANET_SOURCE_DIR "/data/";
    Scenery s;
    s.characters = ReadBmp(data + "char.bmp");
    s.angel = ReadBmp(data + "angel.bmp");
    s.heart = ReadBmp(data + "heart.bmp");
    s.title = ReadBmp(data + "title_rx.bmp");
    s.indicator = ReadBmp(data + "indicator.bmp");
    return s;
  }();
  return scenery;
}

// Checks the sheet sizes that Glyph, AngelTile and IndicatorTile cut against: 96 x 128 is 6 x 8
// glyphs, 192 x 32 six angel tiles, 80 x 16 five indicator tiles; heart and title need only be
// non-empty.
bool Scenery::Loaded() const {
  return characters.width == 96 && characters.height == 128 && angel.width == 192 &&
         angel.height == 32 && !heart.Empty() && !title.Empty() &&
         indicator.width == 80 && indicator.height == 16;
}

Image Scenery::Glyph(int number) const {
  // Glyphs run left to right, six to a row: glyph 13 is column 1, row 2, so its cell starts at
  // pixel (16, 32).
  return characters.Cut(16 * (number % 6), 16 * (number / 6), 16, 16);
}

Image Scenery::AngelTile(int tile) const { return angel.Cut(32 * tile, 0, 32, 32); }

double CaptionMatch(const Image& screen, const std::vector<PlacedGlyph>& glyphs) {
  // Starting at 1.0 means an empty glyph list counts as fully shown.
  double worst = 1.0;
  for (const PlacedGlyph& g : glyphs) {
    worst =
        std::min(worst, SpriteMatch(screen, Scenery::Get().Glyph(g.glyph), g.x, g.y, kTolerance));
  }
  return worst;
}

double TitleMatch(const Image& screen) {
  return SpriteMatch(screen, Scenery::Get().title, kTitleX, kTitleY, kTolerance);
}

namespace {

// One of the indicator's tiles as the game draws it, at twice its size.
Image IndicatorTile(int tile) {
  const Image small = Scenery::Get().indicator.Cut(16 * tile, 0, 16, 16);
  // Pixels are appended row by row, so the list starts empty. Each source pixel fills a 2 x 2
  // block: (5, 7) comes from (2, 3).
  Image doubled{32, 32, {}};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) doubled.pixels.push_back(small.At(x / 2, y / 2));
  }
  return doubled;
}

}  // namespace

double IndicatorMatch(const Image& screen, bool muted) {
  // The panel's first tile at (216, 24); the bar's steps 17 pixels apart from
  // 40 pixels right of it, each over the one before, so only the last shows
  // whole.
  constexpr int kSpeaker = 0, kCross = 2, kLit = 3, kUnlit = 4;
  // The last step's x is 216 + 40 + 9 * 17 = 415, the tenth step counting from 0.
  constexpr int kTileX = 216, kTileY = 24, kLastStepX = kTileX + 40 + 9 * 17;
  const double mark = SpriteMatch(screen, IndicatorTile(muted ? kCross : kSpeaker), kTileX, kTileY, kTolerance);
  const double bar = SpriteMatch(screen, IndicatorTile(muted ? kUnlit : kLit), kLastStepX, kTileY, kTolerance);
  return std::min(mark, bar);
}

Found FindAngel(const Image& screen, const Image& tile, const Box& area) {
  return FindSprite(screen, tile, area, kTolerance);
}

double TitleSkyShare(const Image& screen, const Rgb& sky) {
  // Below the HUD, clear of the title picture (x 160..479, y 40..231) and
  // above the upper row of clouds, which starts at y = 289.
  const Box open[] = {{0, 24, 150, 260}, {490, 24, 150, 260}, {0, 240, 640, 45}};
  // The worst share over the three boxes, so sky covered in any one of them lowers the result.
  double share = 1.0;
  for (const Box& box : open) share = std::min(share, ShareOf(screen, box, sky, kTolerance));
  return share;
}

double ScaledMatch(const Image& screen, const Image& reference, const Box& part, int left, int top,
                   double scale) {
  // The start rounds up and the end truncates, so only scaled pixels wholly inside the part are
  // counted. At scale 0.5 the part {160, 40, 320, 192} covers x 80 to 239 and y 20 to 115.
  const int x0 = static_cast<int>(std::ceil(part.x * scale));
  const int y0 = static_cast<int>(std::ceil(part.y * scale));
  const int x1 = static_cast<int>((part.x + part.w) * scale);
  const int y1 = static_cast<int>((part.y + part.h) * scale);
  int total = 0, matching = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      ++total;
      const int sx = left + x, sy = top + y;
      // Pixels off the screen still count in total but never match, so a part cut off by the
      // screen's edge lowers the share.
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      const Rgb& shown = screen.At(sx, sy);
      // Maps back to the reference pixel by truncation. The 3 x 3 neighbourhood allows for the
      // renderer's rounding either way, and the clamps keep it inside the reference.
      const int cx = static_cast<int>(x / scale), cy = static_cast<int>(y / scale);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int rx = std::clamp(cx + dx, 0, reference.width - 1);
          const int ry = std::clamp(cy + dy, 0, reference.height - 1);
          found = Near(shown, reference.At(rx, ry), kTolerance);
        }
      }
      if (found) ++matching;
    }
  }
  // An empty part gives 0.0 instead of dividing by zero.
  return total == 0 ? 0.0 : static_cast<double>(matching) / total;
}

}  // namespace e2e
