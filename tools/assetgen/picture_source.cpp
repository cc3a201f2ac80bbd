/*
 * Reads one picture source into a character sheet and turns it into a Picture. Each line goes
 * through Tokenize and then HandleLine, which hands it to one command method. Those methods share
 * the sheet, the current tile, the pixel-block cursor and a font cache. Order matters: size must
 * come first, and grid must come before any drawing command. A pixels command switches the reader
 * into row mode until a blank line. Import reads another file with a nested reader that shares the
 * chain of open imports, and every failure ends in Fail, which writes a single "FILE:LINE: what"
 * message.
 */
#include "assetgen/picture_source.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <vector>

#include "assetgen/picture_chars.h"
#include "assetgen/picture_font.h"
#include "assetgen/source_files.h"

namespace assetgen {
namespace {

namespace fs = std::filesystem;

// kMaxSide bounds picture sides, coordinates and rectangle sizes; kMaxScale bounds the scale of
// imports and text.
constexpr int kMaxSide = 4096;
constexpr int kMaxScale = 16;

// quoted separates "5" from 5: Number and Colour reject quoted tokens, and text requires its TEXT
// to be quoted.
struct Token {
  std::string text;
  bool quoted = false;
};

// Words split at blanks; a "quoted text" is one word, blanks and all.
bool Tokenize(const std::string& line, std::vector<Token>& tokens) {
  // For example, text 3 4 big "HI THERE" ink ab gives seven tokens with HI THERE as one quoted
  // token. A quote glued to a word splits it, so ab"c" gives ab and a quoted c.
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
    } else if (line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      if (close == std::string::npos) return false;
      tokens.push_back({line.substr(at + 1, close - at - 1), true});
      at = close + 1;
    } else {
      // find_first_of returns npos when no blank or quote follows, and min clamps that to the
      // line's end.
      const std::size_t end = std::min(line.find_first_of(" \t\"", at), line.size());
      tokens.push_back({line.substr(at, end - at), false});
      at = end;
    }
  }
  return true;
}

// Only references are kept to the path, the import chain and the error string, so the caller's
// objects must outlive the reader.
class SourceReader {
 public:
  // `importing` holds the sources whose imports led here, to catch a circle.
  SourceReader(const fs::path& file, std::vector<fs::path>& importing, std::string& error)
      : file_(file), importing_(importing), error_(error) {}

  // The result moves into `sheet` only on success, so on failure the caller's sheet is left as it
  // was.
  bool Read(CharSheet& sheet) {
    std::ifstream in(file_);
    if (!in) return Fail("cannot read the picture source");
    std::string line;
    while (std::getline(in, line)) {
      ++line_;
      TrimLineEnd(line);
      if (!HandleLine(line)) return false;
    }
    // Size accepts only widths of 1 or more, so a width of 0 means no size line was read.
    if (sheet_.width == 0) {
      line_ = std::max(line_, 1);  // an empty file still gets a line to point at
      return Fail("no size line");
    }
    sheet = std::move(sheet_);
    return true;
  }

 private:
  using Tokens = std::vector<Token>;

  // Always returns false, so callers can write `return Fail(...)` or chain it after ||.
  bool Fail(const std::string& what) {
    error_ = file_.string() + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  // A '#' line is tested before row mode, so a comment between pixel rows neither ends the block
  // nor gets painted.
  bool HandleLine(const std::string& line) {
    if (!line.empty() && line[0] == '#') return true;
    if (inBlock_) {
      if (!line.empty()) return PixelRow(line);
      inBlock_ = false;
      return true;
    }
    if (line.empty()) return true;
    Tokens tokens;
    if (!Tokenize(line, tokens)) return Fail("unclosed quote");
    const std::string& command = tokens[0].text;
    if (command == "size") return Size(tokens);
    // Every later command needs the sheet's size and cells, so nothing but size may come first.
    if (sheet_.width == 0) return Fail("the first command must be size");
    if (command == "grid") return Grid(tokens);
    if (command == "colour") return Colour(tokens);
    // Setting drawn_ here, before tile, pixels, import or text runs, is what makes any later grid
    // fail.
    drawn_ = true;  // from here on the grid stays as it is
    if (command == "tile") return Tile(tokens);
    if (command == "pixels") return Pixels(tokens);
    if (command == "fill") return FillBox(tokens);
    if (command == "copy") return Copy(tokens);
    if (command == "recolour") return Recolour(tokens);
    if (command == "import") return Import(tokens);
    if (command == "text") return Text(tokens);
    return Fail("unknown command '" + command + "'");
  }

  // ---- helpers ----------------------------------------------------------------

  bool Usage(const Tokens& tokens, std::size_t count, const char* usage) {
    // `count` excludes the command word, so "size W H" passes 2 and needs exactly three tokens.
    return tokens.size() == count + 1 || Fail(std::string("usage: ") + usage);
  }

  // from_chars must consume the whole token, so "12px" fails. "-3" parses but falls below `low`,
  // and a number too large for int sets `problem`.
  bool Number(const Token& token, int low, int high, const char* what, int& value) {
    const char* end = token.text.data() + token.text.size();
    const auto [stop, problem] = std::from_chars(token.text.data(), end, value);
    if (token.quoted || problem != std::errc() || stop != end || value < low || value > high) {
      return Fail(std::string(what) + " must be a whole number " + std::to_string(low) + ".." +
                  std::to_string(high) + ", not '" + token.text + "'");
    }
    return true;
  }

  bool Position(const Tokens& tokens, std::size_t at, int& x, int& y) {
    return Number(tokens[at], 0, kMaxSide, "x", x) && Number(tokens[at + 1], 0, kMaxSide, "y", y);
  }

  // kClear is accepted without a palette entry. kKeep is not accepted here, so callers that allow
  // '-' test for it first.
  bool KnownColour(char c) {
    return c == kClear || sheet_.palette.contains(c) ||
           Fail(std::string("colour '") + c + "' is not in the palette");
  }

  // With a 1 x 1 grid the message speaks of the picture, otherwise of the current tile number.
  bool Outside(int x, int y) {
    const std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    if (sheet_.TileCount() == 1) return Fail(where + " is outside the picture");
    return Fail(where + " is outside tile " + std::to_string(tile_));
  }

  // Checks that a w x h rectangle at (x, y) of the current tile lies inside it.
  bool Fits(int x, int y, int width, int height) {
    // Testing the top-left and bottom-right corners is enough for a rectangle, since both lie
    // inside only if every pixel between them does.
    const Area here = sheet_.Tile(tile_);
    if (!here.Holds(x, y)) return Outside(x, y);
    if (!here.Holds(x + width - 1, y + height - 1)) return Outside(x + width - 1, y + height - 1);
    return true;
  }

  // Draws a scale x scale block at (x, y) of the current tile.
  bool Paint(int x, int y, char c, int scale = 1) {
    // x and y are tile coordinates; adding here.x and here.y turns them into sheet coordinates.
    if (!Fits(x, y, scale, scale)) return false;
    const Area here = sheet_.Tile(tile_);
    for (int dy = 0; dy < scale; ++dy) {
      for (int dx = 0; dx < scale; ++dx) sheet_.Set(here.x + x + dx, here.y + y + dy, c);
    }
    return true;
  }

  // ---- commands -----------------------------------------------------------------

  bool Size(const Tokens& tokens) {
    if (sheet_.width != 0) return Fail("size given twice");
    int width = 0, height = 0;
    if (!Usage(tokens, 2, "size W H") || !Number(tokens[1], 1, kMaxSide, "the width", width) ||
        !Number(tokens[2], 1, kMaxSide, "the height", height)) {
      return false;
    }
    sheet_.width = width;
    sheet_.height = height;
    // A new sheet starts with every cell kClear, which is transparent.
    sheet_.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kClear);
    return true;
  }

  bool Grid(const Tokens& tokens) {
    if (drawn_) return Fail("grid must come before any drawing");
    int columns = 0, rows = 0;
    // The bounds keep every tile at least one pixel each way. For example, a 48 x 16 picture with
    // grid 3 1 gives 16 x 16 tiles, while grid 5 1 fails the divisibility test.
    if (!Usage(tokens, 2, "grid C R") || !Number(tokens[1], 1, sheet_.width, "columns", columns) ||
        !Number(tokens[2], 1, sheet_.height, "rows", rows)) {
      return false;
    }
    if (sheet_.width % columns != 0 || sheet_.height % rows != 0) {
      return Fail("a " + std::to_string(columns) + " x " + std::to_string(rows) +
                  " grid does not divide the picture evenly");
    }
    sheet_.columns = columns;
    sheet_.rows = rows;
    return true;
  }

  bool Colour(const Tokens& tokens) {
    if (!Usage(tokens, 4, "colour C R G B")) return false;
    const std::string& name = tokens[1].text;
    // The checks shut out kClear, kKeep, '#' and '"', which each mean something else in a source.
    // They also shut out control characters, space and anything above '~'.
    if (name.size() != 1 || tokens[1].quoted || name[0] == kClear || name[0] == kKeep || name[0] == '#' ||
        name[0] == '"' || name[0] < '!' || name[0] > '~') {
      return Fail("a colour is one printable character other than . - # and \"");
    }
    int red = 0, green = 0, blue = 0;
    if (!Number(tokens[2], 0, 255, "red", red) || !Number(tokens[3], 0, 255, "green", green) ||
        !Number(tokens[4], 0, 255, "blue", blue)) {
      return false;
    }
    // Pure black is rejected here because it would vanish where the game keys it out.
    if (red == 0 && green == 0 && blue == 0) {
      return Fail("colour '" + name + "' is pure black, which the game keys out: use '.' or a near-black");
    }
    if (sheet_.palette.contains(name[0])) return Fail("colour '" + name + "' defined twice");
    sheet_.palette[name[0]] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                               static_cast<std::uint8_t>(blue)};
    return true;
  }

  bool Tile(const Tokens& tokens) {
    // The tile number must lie in 0..TileCount()-1; for example, grid 3 2 allows tiles 0 to 5.
    return Usage(tokens, 1, "tile N") && Number(tokens[1], 0, sheet_.TileCount() - 1, "the tile", tile_);
  }

  bool Pixels(const Tokens& tokens) {
    // Row mode starts only if the position parses, and blockX_ and blockY_ then track where the
    // next row goes.
    inBlock_ = Usage(tokens, 2, "pixels X Y") && Position(tokens, 1, blockX_, blockY_);
    return inBlock_;
  }

  bool PixelRow(const std::string& row) {
    // The whole row is fitted before any pixel is painted, so a row that is too long paints
    // nothing. Each Paint below can then ignore its result.
    if (!Fits(blockX_, blockY_, static_cast<int>(row.size()), 1)) return false;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i] == kKeep) continue;
      if (!KnownColour(row[i])) return false;
      Paint(blockX_ + static_cast<int>(i), blockY_, row[i]);
    }
    // Each row lands one pixel below the last, starting at the Y given to pixels.
    ++blockY_;
    return true;
  }

  bool FillBox(const Tokens& tokens) {
    int x = 0, y = 0, width = 0, height = 0;
    if (!Usage(tokens, 5, "fill X Y W H C") || !Position(tokens, 1, x, y) ||
        !Number(tokens[3], 1, kMaxSide, "the width", width) ||
        !Number(tokens[4], 1, kMaxSide, "the height", height)) {
      return false;
    }
    // The colour may be '.' to clear the box, but '-' fails in KnownColour.
    if (tokens[5].text.size() != 1) return Fail("fill takes one colour character");
    if (!KnownColour(tokens[5].text[0]) || !Fits(x, y, width, height)) return false;
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) Paint(column, row, tokens[5].text[0]);
    }
    return true;
  }

  bool Copy(const Tokens& tokens) {
    const Area here = sheet_.Tile(tile_);
    Area from;
    int toX = 0, toY = 0;
    std::size_t options = 0;
    // The tile form needs at least three tokens, so a bare "copy tile" falls through to the usage
    // error. Its source is a whole tile, which has the current tile's size because every tile of a
    // grid is the same size.
    if (tokens.size() >= 3 && tokens[1].text == "tile") {
      int source = 0;
      if (!Number(tokens[2], 0, sheet_.TileCount() - 1, "the tile", source)) return false;
      from = sheet_.Tile(source);
      options = 3;
    } else {
      if (tokens.size() < 8 || tokens[5].text != "to") {
        return Fail("usage: copy tile N [mirror] [flip] [over], or copy X Y W H to X2 Y2 [...]");
      }
      // Both rectangles are fitted in tile coordinates, and only then is the source shifted into
      // sheet coordinates.
      if (!Position(tokens, 1, from.x, from.y) || !Number(tokens[3], 1, kMaxSide, "the width", from.width) ||
          !Number(tokens[4], 1, kMaxSide, "the height", from.height) || !Position(tokens, 6, toX, toY) ||
          !Fits(from.x, from.y, from.width, from.height) || !Fits(toX, toY, from.width, from.height)) {
        return false;
      }
      from.x += here.x;
      from.y += here.y;
      options = 8;
    }
    bool mirror = false, flip = false, over = false;
    // options is the index of the first option token. For example, in copy 0 0 4 4 to 8 0 mirror
    // it is 8, which points at mirror.
    for (std::size_t i = options; i < tokens.size(); ++i) {
      if (tokens[i].text == "mirror") {
        mirror = true;
      } else if (tokens[i].text == "flip") {
        flip = true;
      } else if (tokens[i].text == "over") {
        over = true;
      } else {
        return Fail("unknown copy option '" + tokens[i].text + "'");
      }
    }
    CopyArea(sheet_, from, here.x + toX, here.y + toY, mirror, flip, over);
    return true;
  }

  bool Recolour(const Tokens& tokens) {
    if (!Usage(tokens, 2, "recolour FROM TO")) return false;
    if (tokens[1].text.size() != tokens[2].text.size()) {
      return Fail("recolour needs as many new colours as old ones");
    }
    // Only the new colours must be in the palette; the old ones are just characters to match.
    for (const char c : tokens[2].text) {
      if (!KnownColour(c)) return false;
    }
    RecolourArea(sheet_, sheet_.Tile(tile_), tokens[1].text, tokens[2].text);
    return true;
  }

  bool Import(const Tokens& tokens) {
    if (tokens.size() != 2 && (tokens.size() < 6 || tokens[2].text != "tile")) {
      return Fail("usage: import NAME, or import NAME tile N X Y [scale S] [mirror]");
    }
    const std::string& name = tokens[1].text;
    const fs::path other = file_.parent_path() / (name + ".pic");
    // Each file that led here is compared by canonical path. If A imports B and B imports A, B's
    // reader finds A in the chain, and A reports "import B: B:LINE: import goes round in a
    // circle".
    for (const fs::path& open : importing_) {
      if (fs::weakly_canonical(open) == fs::weakly_canonical(other)) return Fail("import goes round in a circle");
    }
    // Pushing before the nested read and popping after it keeps only the current chain in
    // importing_, so two sibling imports of one file do not count as a circle.
    importing_.push_back(file_);
    CharSheet theirs;
    std::string inner;
    const bool read = SourceReader(other, importing_, inner).Read(theirs);
    importing_.pop_back();
    if (!read) return Fail("import " + name + ": " + inner);
    // Colours defined here win, so the same drawing can be recoloured; the
    // rest come along with the drawing.
    for (const auto& [c, colour] : theirs.palette) sheet_.palette.try_emplace(c, colour);

    // The merge above has already happened, so colours of a rejected import stay in the palette;
    // that only matters if reading goes on after a failure.
    if (tokens.size() == 2) {
      if (theirs.width != sheet_.width || theirs.height != sheet_.height) {
        return Fail("import " + name + ": it is " + std::to_string(theirs.width) + " x " +
                    std::to_string(theirs.height) + ", not the same size");
      }
      // A whole import replaces every cell, including anything drawn before it.
      sheet_.cells = theirs.cells;
      return true;
    }
    int tile = 0, x = 0, y = 0, scale = 1;
    bool mirror = false;
    if (!Number(tokens[3], 0, theirs.TileCount() - 1, "the tile", tile) || !Position(tokens, 4, x, y)) {
      return false;
    }
    // "scale" takes the next token as its value, so i skips past it.
    for (std::size_t i = 6; i < tokens.size(); ++i) {
      if (tokens[i].text == "mirror") {
        mirror = true;
      } else if (tokens[i].text != "scale" || i + 1 == tokens.size()) {
        return Fail("unknown import option '" + tokens[i].text + "'");
      } else if (!Number(tokens[++i], 1, kMaxScale, "the scale", scale)) {
        return false;
      }
    }
    const Area source = theirs.Tile(tile);
    // The scaled size is fitted once, so each Paint inside the loops cannot fail.
    if (!Fits(x, y, source.width * scale, source.height * scale)) return false;
    for (int ty = 0; ty < source.height; ++ty) {
      for (int tx = 0; tx < source.width; ++tx) {
        // With mirror, tx reads from the right edge of the source tile, so its first column is
        // drawn last.
        const char c = theirs.At(source.x + (mirror ? source.width - 1 - tx : tx), source.y + ty);
        if (c != kClear) Paint(x + tx * scale, y + ty * scale, c, scale);  // over what is here
      }
    }
    return true;
  }

  bool Text(const Tokens& tokens) {
    // The quoted TEXT must be token 4, and seven tokens is the least that holds the ink option and
    // its value.
    if (tokens.size() < 7 || !tokens[4].quoted) {
      return Fail("usage: text X Y FONT \"TEXT\" ink COLOURS [outline C] [scale N] [gap N]");
    }
    int x = 0, y = 0, scale = 1, gap = 1;
    const bool centred = tokens[1].text == "centre";
    if ((!centred && !Number(tokens[1], 0, kMaxSide, "x", x)) || !Number(tokens[2], 0, kMaxSide, "y", y)) {
      return false;
    }
    std::string ink;
    char outline = '\0';
    // Options come in name-value pairs from token 5. An outline value longer than one character
    // falls through to the unknown-option error.
    for (std::size_t i = 5; i < tokens.size(); i += 2) {
      if (i + 1 == tokens.size()) return Fail("'" + tokens[i].text + "' needs a value");
      const std::string& option = tokens[i].text;
      const Token& value = tokens[i + 1];
      if (option == "ink") {
        ink = value.text;
      } else if (option == "outline" && value.text.size() == 1) {
        outline = value.text[0];
      } else if (option == "scale") {
        if (!Number(value, 1, kMaxScale, "the scale", scale)) return false;
      } else if (option == "gap") {
        if (!Number(value, 0, 64, "the gap", gap)) return false;
      } else {
        return Fail("unknown text option '" + option + " " + value.text + "'");
      }
    }
    if (ink.empty()) return Fail("text needs ink colours");
    // The ink colours and the outline colour, if there is one, are checked together.
    for (const char c : ink + (outline != '\0' ? std::string(1, outline) : std::string())) {
      if (c == kClear || c == kKeep) return Fail("text colours must be palette colours");
      if (!KnownColour(c)) return false;
    }

    const Font* font = FindFont(tokens[3].text);
    if (font == nullptr) return false;
    InkMask mask;
    std::string missing;
    if (!LayOutText(*font, tokens[4].text, gap, mask, missing)) return Fail(missing);
    // For example, a tile 64 wide with text 20 font pixels wide at scale 2 gives x = (64 - 40) / 2
    // = 12.
    if (centred) x = (sheet_.Tile(tile_).width - mask.width * scale) / 2;

    // (x, y) is where the ink starts; the outline reaches one font pixel further.
    const TextStamp stamp = StampText(mask, ink, outline);
    for (int sy = 0; sy < stamp.height; ++sy) {
      for (int sx = 0; sx < stamp.width; ++sx) {
        const char c = stamp.At(sx, sy);
        // Stamp cell (1, 1) lands on (x, y), and stamp column 0 holds only the outline margin.
        // That margin lands at x - scale, so it must still fit in the tile even without an
        // outline. A failing Paint stops the text, but cells already painted stay.
        if (c != '\0' && !Paint(x + (sx - 1) * scale, y + (sy - 1) * scale, c, scale)) return false;
      }
    }
    return true;
  }

  // std::map keeps element addresses stable across emplace, so returned pointers stay good for the
  // reader's life. A font that fails to load is not cached.
  const Font* FindFont(const std::string& name) {
    const auto known = fonts_.find(name);
    if (known != fonts_.end()) return &known->second;
    Font font;
    std::string inner;
    if (!LoadFont(file_.parent_path() / (name + ".font"), font, inner)) {
      Fail("font " + name + ": " + inner);
      return nullptr;
    }
    return &fonts_.emplace(name, std::move(font)).first->second;
  }

  const fs::path& file_;
  std::vector<fs::path>& importing_;
  std::string& error_;
  int line_ = 0;
  CharSheet sheet_;
  // Set by the first drawing command and never cleared.
  bool drawn_ = false;
  int tile_ = 0;
  // True between a pixels line and the blank line that ends its rows.
  bool inBlock_ = false;
  int blockX_ = 0;
  int blockY_ = 0;
  // Fonts loaded by this reader, keyed by the name used in text commands; a nested import reader
  // has its own cache.
  std::map<std::string, Font> fonts_;
};

}  // namespace

bool ReadPictureSource(const fs::path& file, Picture& picture, std::string& error) {
  // A fresh import chain for each top-level source; `picture` is written only on success.
  std::vector<fs::path> importing;
  CharSheet sheet;
  if (!SourceReader(file, importing, error).Read(sheet)) return false;
  picture = ToPicture(sheet);
  return true;
}

}  // namespace assetgen
