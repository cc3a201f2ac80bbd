// The picture source format: what each command draws, and that every kind
// of mistake stops the generator with one line naming the file and the line.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "assetgen/picture_source.h"
#include "picture_bmp_check.h"
#include "support/temp_dir.h"

namespace {

using assetgen::Picture;
using assetgen::Rgb;

// Pure black is what an unpainted pixel reads as, and the ColourPureBlack case shows the palette
// refuses it, so kClear can never be mistaken for a drawn colour.
constexpr Rgb kClear{0, 0, 0};
// kRed and kBlue are the r and b of kRedBlue.
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kBlue{0, 0, 200};
// The value given to palette letter k, which the text test uses for outlines.
constexpr Rgb kDark{16, 16, 24};

// Sources name other files by bare name, as 'import base' reads base.pic and font 'thin' reads
// thin.font, so every helper file goes into the same per-test folder.
class PictureSource : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;

  // Each Write truncates the file, so the repeated Reads in one test each replace main.pic.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_.File(name)) << text;
  }

  // Reads NAME.pic, failing the test with the generator's message if it is refused.
  Picture Read(const std::string& text) {
    Write("main.pic", text);
    Picture picture;
    std::string error;
    // This is EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function that
    // returns a value; a refused source yields a default Picture and the test carries on.
    EXPECT_TRUE(assetgen::ReadPictureSource(dir_.File("main.pic"), picture, error)) << error;
    return picture;
  }

  // The pixels of one row, for comparing a whole row at once.
  static std::vector<Rgb> Row(const Picture& picture, int y) {
    // y must lie within the picture's height.
    std::vector<Rgb> row;
    for (int x = 0; x < picture.image.width; ++x) row.push_back(picture.image.At(x, y));
    return row;
  }
};

const std::string kRedBlue = "colour r 200 0 0\ncolour b 0 0 200\n";

TEST_F(PictureSource, PixelRowsPaintTransparentAndKeepAsWritten) {
  // The first block leaves row 0 as r r b. The patch then keeps x = 0 red, paints x = 1 blue and
  // clears x = 2; the blank line ends each block.
  const Picture picture = Read("size 3 2\n" + kRedBlue +
                               "pixels 0 0\n"
                               "rrb\n"
                               "b.r\n"
                               "\n"
                               "# a patch over the first row: '-' keeps, '.' clears\n"
                               "pixels 0 0\n"
                               "-b.\n");
  EXPECT_EQ(picture.image.width, 3);
  EXPECT_EQ(picture.image.height, 2);
  EXPECT_EQ(Row(picture, 0), (std::vector<Rgb>{kRed, kBlue, kClear}));
  EXPECT_EQ(Row(picture, 1), (std::vector<Rgb>{kBlue, kClear, kRed}));
}

TEST_F(PictureSource, TilesHaveTheirOwnCoordinatesAndCopyBetweenThem) {
  // A 6 x 2 picture on a 3 x 1 grid has three 2 x 2 tiles, and pixel and copy positions are
  // relative to the current tile. Tile 0 is rb / r., its mirror br / .r, and its flip r. / rb,
  // which the recolour then turns into b. / br.
  const Picture picture = Read("size 6 2\ngrid 3 1\n" + kRedBlue +
                               "tile 0\npixels 0 0\nrb\nr.\n\n"
                               "tile 1\ncopy tile 0 mirror\n"
                               "tile 2\ncopy tile 0 flip\nrecolour rb br\n");
  EXPECT_EQ(picture.columns, 3);
  EXPECT_EQ(picture.rows, 1);
  EXPECT_EQ(Row(picture, 0), (std::vector<Rgb>{kRed, kBlue, kBlue, kRed, kBlue, kClear}));
  // The recolour touched tile 2 only.
  EXPECT_EQ(Row(picture, 1), (std::vector<Rgb>{kRed, kClear, kClear, kRed, kBlue, kRed}));
}

TEST_F(PictureSource, RegionCopiesAndFills) {
  // After the fill and the patch, the source is b. / rr. Mirrored, its top row becomes .b at x =
  // 2..3.
  const Picture picture = Read("size 4 2\n" + kRedBlue +
                               "fill 0 0 2 2 r\n"
                               "pixels 0 0\nb.\n\n"
                               "copy 0 0 2 2 to 2 0 mirror over\n");
  // Over: the cleared pixel of the copy leaves the target's own pixel alone,
  // and the target was empty there.
  EXPECT_EQ(Row(picture, 0), (std::vector<Rgb>{kBlue, kClear, kClear, kBlue}));
  // The mirrored red pair lands on empty pixels, so the bottom row is red throughout.
  EXPECT_EQ(Row(picture, 1), (std::vector<Rgb>{kRed, kRed, kRed, kRed}));
}

TEST_F(PictureSource, ImportsTakeTheDrawingInThisFilesColours) {
  // base.pic's tile 0 is rb and its tile 1 is .r, giving one row r b . r.
  Write("base.pic", "size 4 1\ngrid 2 1\n" + kRedBlue + "tile 0\npixels 0 0\nrb\n\ntile 1\npixels 0 0\n.r\n");
  constexpr Rgb kGreen{0, 200, 0};

  // r is redefined here; b keeps base's colour.
  const Picture whole = Read("size 4 1\ncolour r 0 200 0\nimport base\n");
  // Palette letters resolve in the importing file first; b falls back to base.pic's blue because
  // this file defines no b.
  EXPECT_EQ(Row(whole, 0), (std::vector<Rgb>{kGreen, kBlue, kClear, kGreen}));

  // Tile 0 (rb), doubled to 4 x 2 at (0, 0) and mirrored, gives b b r r on both rows.
  const Picture mirrored = Read("size 4 2\nimport base tile 0 0 0 scale 2 mirror\n");
  for (int y : {0, 1}) EXPECT_EQ(Row(mirrored, y), (std::vector<Rgb>{kBlue, kBlue, kRed, kRed}));

  // Laid over what is there: base's clear pixel leaves the green.
  const Picture over = Read("size 4 2\ncolour g 0 200 0\nfill 0 0 4 2 g\nimport base tile 1 0 0 scale 2\n");
  for (int y : {0, 1}) EXPECT_EQ(Row(over, y), (std::vector<Rgb>{kGreen, kGreen, kRed, kRed}));
}

TEST_F(PictureSource, TextIsCentredBandedAndOutlined) {
  Write("thin.font", "height 2\nspace 1\nglyph I\n#\n#\nglyph L\n#.\n##\n");
  // The glyph is one pixel wide, so it sits at x = 2, the middle of 5. Placed at y = 1, its ink
  // covers rows 1 and 2 and its outline covers rows 0 to 3.
  const Picture picture = Read("size 5 4\n" + kRedBlue + "colour k 16 16 24\n" +
                               "text centre 1 thin \"I\" ink rb outline k\n");
  // Ink at x = 2, rows 1 and 2 in the two bands; the outline all round it.
  EXPECT_EQ(Row(picture, 0), (std::vector<Rgb>{kClear, kDark, kDark, kDark, kClear}));
  EXPECT_EQ(Row(picture, 1), (std::vector<Rgb>{kClear, kDark, kRed, kDark, kClear}));
  EXPECT_EQ(Row(picture, 2), (std::vector<Rgb>{kClear, kDark, kBlue, kDark, kClear}));
  EXPECT_EQ(Row(picture, 3), (std::vector<Rgb>{kClear, kDark, kDark, kDark, kClear}));

  // Twice the size, outline included, glyphs three font pixels apart.
  const Picture big = Read("size 16 8\n" + kRedBlue + "colour k 16 16 24\n" +
                           "text 2 2 thin \"IL\" ink r outline k scale 2 gap 3\n");
  // Repeats each pixel twice across, to match scale 2.
  const auto twice = [](const std::vector<Rgb>& row) {
    std::vector<Rgb> doubled;
    for (const Rgb& pixel : row) doubled.insert(doubled.end(), 2, pixel);
    return doubled;
  };
  EXPECT_EQ(Row(big, 2), twice({kDark, kRed, kDark, kClear, kDark, kRed, kDark, kDark}));
  EXPECT_EQ(Row(big, 5), twice({kDark, kRed, kDark, kClear, kDark, kRed, kRed, kDark}));
  // Both are the doubled outline row above the glyphs.
  EXPECT_EQ(Row(big, 0), Row(big, 1));
}

// ---- refused sources ---------------------------------------------------------

struct BadSource {
  const char* name;
  const char* source;     // main.pic
  int line;               // where the message must point in main.pic
  const char* complaint;  // part of the message
};
// Lets gtest name a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const BadSource& value, std::ostream* out) { *out << value.name; }

// Files beside main.pic that some of the cases use.
constexpr const char* kHelperFont = "height 2\nglyph A\n##\n#.\n";
constexpr const char* kBadFont = "height 2\nglyph A\n##\n#\n";
// A 4 x 4 picture on a 2 x 2 grid, so its tiles are 0..3 and each is 2 x 2. Tile 0 doubled and
// placed at (1, 0) reaches column 4 of a 4-wide picture.
constexpr const char* kOther = "size 4 4\ngrid 2 2\ncolour x 1 2 3\n";
constexpr const char* kRoundA = "size 2 2\nimport round_b\n";
constexpr const char* kRoundB = "size 2 2\n\nimport round_a\n";

const BadSource kBadSources[] = {
    {"Empty", "", 1, "no size line"},
    {"OnlyComments", "# nothing\n# at all\n", 2, "no size line"},
    {"SizeNotFirst", "colour k 1 2 3\nsize 4 4\n", 1, "the first command must be size"},
    {"SizeTwice", "size 4 4\nsize 4 4\n", 2, "size given twice"},
    {"SizeNotANumber", "size 4 x\n", 1, "the height must be a whole number 1..4096, not 'x'"},
    {"SizeZero", "size 0 4\n", 1, "the width must be"},
    {"SizeMissing", "size 4\n", 1, "usage: size W H"},
    {"GridUneven", "size 10 4\ngrid 3 1\n", 2, "does not divide the picture evenly"},
    {"GridAfterDrawing", "size 4 4\ntile 0\ngrid 2 2\n", 3, "grid must come before any drawing"},
    {"ColourPureBlack", "size 4 4\ncolour k 0 0 0\n", 2, "pure black"},
    {"ColourTwice", "size 4 4\ncolour k 1 1 1\ncolour k 2 2 2\n", 3, "colour 'k' defined twice"},
    {"ColourTransparentName", "size 4 4\ncolour . 1 1 1\n", 2, "one printable character"},
    {"ColourLongName", "size 4 4\ncolour kk 1 1 1\n", 2, "one printable character"},
    {"ColourTooBright", "size 4 4\ncolour k 1 2 300\n", 2, "blue must be a whole number 0..255"},
    {"UnknownCommand", "size 4 4\nmirror tile 0\n", 2, "unknown command 'mirror'"},
    {"TileOutOfRange", "size 4 4\ngrid 2 2\ntile 4\n", 3, "the tile must be a whole number 0..3"},
    {"UnknownColourInARow", "size 4 2\ncolour k 9 9 9\npixels 0 0\nkk\nkq\n", 5,
     "colour 'q' is not in the palette"},
    {"IndentedRow", "size 4 2\ncolour k 9 9 9\npixels 0 0\n kk\n", 4, "colour ' ' is not in the palette"},
    {"RowTooLong", "size 4 2\ncolour k 9 9 9\npixels 1 0\nkkkk\n", 4, "(4, 0) is outside the picture"},
    {"RowsPastTheTile", "size 4 4\ngrid 1 2\ncolour k 9 9 9\ntile 0\npixels 0 1\nkk\nkk\n", 7,
     "(0, 2) is outside tile 0"},
    {"FillOutside", "size 4 4\ncolour k 9 9 9\nfill 2 2 3 1 k\n", 3, "(4, 2) is outside the picture"},
    {"FillUnknownColour", "size 4 4\nfill 0 0 1 1 q\n", 2, "colour 'q' is not in the palette"},
    {"CopyUnknownOption", "size 4 4\ngrid 2 1\ncopy tile 0 sideways\n", 3, "unknown copy option 'sideways'"},
    {"CopyOutside", "size 4 4\ncopy 0 0 3 3 to 2 2\n", 2, "(4, 4) is outside the picture"},
    {"CopyWithoutTo", "size 4 4\ncopy 0 0 1 1 at 2 2\n", 2, "usage: copy"},
    {"RecolourUneven", "size 4 4\ncolour k 9 9 9\nrecolour kk k\n", 3, "as many new colours as old ones"},
    {"RecolourToUnknown", "size 4 4\ncolour k 9 9 9\nrecolour k q\n", 3, "colour 'q' is not in the palette"},
    {"UnclosedQuote", "size 8 8\ncolour k 9 9 9\ntext 0 0 helper \"A ink k\n", 3, "unclosed quote"},
    {"TextWithoutInk", "size 8 8\ncolour k 9 9 9\ntext 0 0 helper \"A\" scale 1\n", 3, "text needs ink colours"},
    {"TextUnquoted", "size 8 8\ncolour k 9 9 9\ntext 0 0 helper A ink k\n", 3, "usage: text"},
    {"TextInkTransparent", "size 8 8\ntext 0 0 helper \"A\" ink .\n", 2, "text colours must be palette colours"},
    {"TextMissingFont", "size 8 8\ncolour k 9 9 9\ntext 0 0 nofont \"A\" ink k\n", 3,
     "font nofont: "},
    {"TextMissingGlyph", "size 8 8\ncolour k 9 9 9\ntext 0 0 helper \"AB\" ink k\n", 3,
     "the font has no glyph 'B'"},
    {"TextOutside", "size 4 4\ncolour k 9 9 9\ntext 3 0 helper \"A\" ink k\n", 3, "(4, 0) is outside the picture"},
    {"TextOutlineOutside", "size 4 4\ncolour k 9 9 9\ntext 0 0 helper \"A\" ink k outline k\n", 3,
     "(-1, -1) is outside the picture"},
    {"BadFont", "size 8 8\ncolour k 9 9 9\ntext 0 0 bad \"A\" ink k\n", 3, "bad.font:4: glyph rows differ in width"},
    {"ImportMissing", "size 4 4\nimport nothere\n", 2, "import nothere: "},
    {"ImportOtherSize", "size 2 2\nimport other\n", 2, "import other: it is 4 x 4, not the same size"},
    {"ImportTileOutOfRange", "size 4 4\nimport other tile 4 0 0\n", 2, "the tile must be a whole number 0..3"},
    {"ImportTileOutside", "size 4 4\nimport other tile 0 1 0 scale 2\n", 2, "(4, 3) is outside the picture"},
    {"ImportRoundInACircle", "size 2 2\nimport round_a\n", 2, "round_b.pic:3: import goes round in a circle"},
};

// Each case gets its own temporary folder and the Write helper from PictureSource.
class PictureSourceRefused : public PictureSource, public ::testing::WithParamInterface<BadSource> {};

TEST_P(PictureSourceRefused, WithOneLineNamingFileAndLine) {
  // Every helper file is written for every case, since the sources refer to them only by name.
  Write("helper.font", kHelperFont);
  Write("bad.font", kBadFont);
  Write("other.pic", kOther);
  Write("round_a.pic", kRoundA);
  Write("round_b.pic", kRoundB);
  const BadSource& bad = GetParam();
  Write("main.pic", bad.source);

  Picture picture;
  std::string error;
  ASSERT_FALSE(assetgen::ReadPictureSource(dir_.File("main.pic"), picture, error));
  const std::string where = dir_.File("main.pic") + ":" + std::to_string(bad.line) + ": ";
  // rfind at position 0 holds only if the message starts with "main.pic path:line: ", even when
  // the fault lies in a font or an imported file.
  EXPECT_EQ(error.rfind(where, 0), 0u) << error;
  EXPECT_NE(error.find(bad.complaint), std::string::npos) << error;
  // The whole message must fit on one line.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// gtest parameter names must be identifiers, which every BadSource name is; the empty prefix
// leaves the suite name as PictureSourceRefused.
INSTANTIATE_TEST_SUITE_P(, PictureSourceRefused, ::testing::ValuesIn(kBadSources),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A missing file has no line to point at, so only its path must appear in the message.
TEST_F(PictureSource, AMissingFileIsRefusedByName) {
  Picture picture;
  std::string error;
  EXPECT_FALSE(assetgen::ReadPictureSource(dir_.File("absent.pic"), picture, error));
  EXPECT_NE(error.find(dir_.File("absent.pic")), std::string::npos) << error;
}

}  // namespace
