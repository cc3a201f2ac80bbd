/*
 * Reads a line-based text font into a map of glyphs, lays a string out as a boolean ink mask, and
 * turns that mask into a character stamp with an optional one-cell outline. FontReader is a
 * one-shot state machine. After a glyph line, the next `height` lines are always taken as that
 * glyph's rows; every other line is a comment or a command. LayOutText measures the whole string
 * first and only then draws, so a missing glyph fails before the mask is touched.
 */
#include "assetgen/picture_font.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "assetgen/source_files.h"

namespace assetgen {
namespace {

// The whole token must be digits within range, so "12x", " 12" and an empty token all fail.
bool ParseCount(const std::string& token, int low, int high, int& value) {
  const char* end = token.data() + token.size();
  const auto [stop, problem] = std::from_chars(token.data(), end, value);
  return problem == std::errc() && stop == end && value >= low && value <= high;
}

class FontReader {
 public:
  FontReader(const std::filesystem::path& file, Font& font, std::string& error)
      : file_(file), font_(font), error_(error) {}

  bool Read() {
    std::ifstream in(file_);
    if (!in) return Fail("cannot read the font file");
    // Starts from an empty font, so nothing left in the caller's font survives into the result.
    font_ = Font{};
    std::string line;
    while (std::getline(in, line)) {
      ++line_;
      TrimLineEnd(line);
      if (!HandleLine(line)) return false;
    }
    // Catches a file that ends in the middle of the last glyph's rows.
    if (glyph_ != nullptr && rowsRead_ < font_.height) return Fail("glyph ends early");
    if (font_.height == 0) {
      line_ = std::max(line_, 1);
      return Fail("no height line");
    }
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    error_ = file_.string() + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  bool HandleLine(const std::string& line) {
    // Glyph rows come first, so a row starting with '#' is ink, not a comment.
    if (glyph_ != nullptr && rowsRead_ < font_.height) return GlyphRow(line);
    if (line.empty() || line[0] == '#') return true;
    std::istringstream words(line);
    std::string command, argument, extra;
    // A missing argument leaves `argument` empty, which the ParseCount and size checks below
    // reject.
    words >> command >> argument;
    if (words >> extra) return Fail("too many words");
    if (command == "height") {
      if (font_.height != 0) return Fail("height given twice");
      if (!ParseCount(argument, 1, 256, font_.height)) return Fail("height must be 1..256");
      return true;
    }
    if (command == "space") {
      // Unlike height, space may be given again; the last value wins.
      if (!ParseCount(argument, 0, 256, font_.space)) return Fail("space must be 0..256");
      return true;
    }
    if (command == "glyph") {
      // The height must come first, because it fixes how many rows each glyph reads.
      if (font_.height == 0) return Fail("glyph before the height line");
      if (argument.size() != 1) return Fail("glyph needs one character");
      if (font_.glyphs.contains(argument[0])) return Fail("glyph '" + argument + "' defined twice");
      // The pointer stays valid because later insertions into a std::map never move existing
      // elements.
      glyph_ = &font_.glyphs[argument[0]];
      rowsRead_ = 0;
      return true;
    }
    return Fail("unknown command '" + command + "'");
  }

  bool GlyphRow(const std::string& row) {
    // Rejecting empty rows keeps every glyph at least one column wide.
    if (row.empty()) return Fail("glyph ends early");
    if (rowsRead_ == 0) {
      glyph_->width = static_cast<int>(row.size());
    } else if (static_cast<int>(row.size()) != glyph_->width) {
      return Fail("glyph rows differ in width");
    }
    for (const char c : row) {
      if (c != '#' && c != '.') return Fail("glyph rows hold only '#' and '.'");
      // Ink is stored row by row, width times height entries in all.
      glyph_->ink.push_back(c == '#');
    }
    ++rowsRead_;
    return true;
  }

  // References only: the reader must not outlive the arguments it was built from.
  const std::filesystem::path& file_;
  Font& font_;
  std::string& error_;
  int line_ = 0;
  Glyph* glyph_ = nullptr;
  int rowsRead_ = 0;
};

}  // namespace

bool LoadFont(const std::filesystem::path& file, Font& font, std::string& error) {
  return FontReader(file, font, error).Read();
}

bool LayOutText(const Font& font, std::string_view text, int gap, InkMask& mask, std::string& error) {
  // Spacing goes between characters only.
  int width = 0;
  // With a gap of 1 and a space of 3, "A B" with glyphs 5 and 4 wide measures 5+1+3+1+4 = 14.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) width += gap;
    if (text[i] == ' ') {
      width += font.space;
      continue;
    }
    const auto found = font.glyphs.find(text[i]);
    if (found == font.glyphs.end()) {
      error = std::string("the font has no glyph '") + text[i] + "'";
      return false;
    }
    width += found->second.width;
  }
  mask.width = width;
  mask.height = font.height;
  mask.ink.assign(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height), false);

  int left = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) left += gap;
    if (text[i] == ' ') {
      left += font.space;
      continue;
    }
    const Glyph& glyph = font.glyphs.at(text[i]);
    for (int y = 0; y < font.height; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        if (glyph.ink[static_cast<std::size_t>(y * glyph.width + x)]) {
          mask.ink[static_cast<std::size_t>(y * mask.width + left + x)] = true;
        }
      }
    }
    left += glyph.width;
  }
  return true;
}

TextStamp StampText(const InkMask& mask, std::string_view ink, char outline) {
  // One extra cell on every side leaves room for the outline.
  TextStamp stamp{mask.width + 2, mask.height + 2, {}};
  stamp.cells.assign(static_cast<std::size_t>(stamp.width) * static_cast<std::size_t>(stamp.height), '\0');
  const auto inked = [&mask](int x, int y) {
    return x >= 0 && y >= 0 && x < mask.width && y < mask.height && mask.At(x, y);
  };
  for (int y = -1; y <= mask.height; ++y) {
    for (int x = -1; x <= mask.width; ++x) {
      char& cell = stamp.cells[static_cast<std::size_t>((y + 1) * stamp.width + x + 1)];
      if (inked(x, y)) {
        // Each row takes its own ink character, spreading the string over the height from top to
        // bottom. With height 8 and "abcd", rows 0 and 1 get 'a' and rows 2 and 3 get 'b'.
        cell = ink[static_cast<std::size_t>(y) * ink.size() / static_cast<std::size_t>(mask.height)];
      } else if (outline != '\0') {
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            // A cell becomes outline when any of its eight neighbours is inked. Cells that are
            // neither ink nor outline stay '\0'.
            if (inked(x + dx, y + dy)) cell = outline;
          }
        }
      }
    }
  }
  return stamp;
}

}  // namespace assetgen
