// Pixel fonts for the text command of picture sources (see
// picture_source.h). A font file NAME.font in the pictures folder:
//
//   # comment
//   height 9          every glyph has this many rows
//   space 4           how far a ' ' advances (font pixels)
//   glyph A           a glyph: its character, then `height` rows of
//   .###.             '#' (ink) and '.' (none), all rows equally wide
//   #...#
//   ...
//
// Blank lines and comments may stand between glyphs, not inside one.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

struct Glyph {
  int width = 0;
  std::vector<bool> ink;  // width * font height, top row first
};

struct Font {
  int height = 0;
  int space = 0;
  std::map<char, Glyph> glyphs;
};

// False with one line "FILE:LINE: what" when the file is unreadable or bad.
bool LoadFont(const std::filesystem::path& file, Font& font, std::string& error);

// Where a line of text puts ink, in font pixels, glyphs `gap` pixels apart.
struct InkMask {
  int width = 0;
  int height = 0;
  std::vector<bool> ink;
  bool At(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)]; }
};

// False with `error` naming the first character the font lacks.
bool LayOutText(const Font& font, std::string_view text, int gap, InkMask& mask, std::string& error);

// The laid-out text in colour characters, one per font pixel, with a margin
// of one pixel all round for the outline; '\0' where nothing is drawn. The
// ink colours run top to bottom in equal bands; a non-zero `outline` rings
// the ink on all eight sides.
struct TextStamp {
  int width = 0;
  int height = 0;
  std::vector<char> cells;
  char At(int x, int y) const { return cells[static_cast<std::size_t>(y * width + x)]; }
};
TextStamp StampText(const InkMask& mask, std::string_view ink, char outline);

}  // namespace assetgen
