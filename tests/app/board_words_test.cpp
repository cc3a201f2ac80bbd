// The words the desktop shows over the frame: whatever the board says, every
// line fits the panel or the bar it goes into (the font has no room for
// more, and a line cut by the drawing loses its end unseen), and what a
// player or a board wrote is shown in characters the font has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/board_words.h"
#include "platform/pixel_font.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  lines.push_back(text.substr(from));
  return lines;
}

// Every character one the font draws as itself, not as its '?'.
bool Drawable(const std::string& text) {
  for (const char c : text) {
    if (c == '?') continue;
    bool same = true;
    for (int row = 0; row < pixel_font::kRows && same; ++row) {
      for (int column = 0; column < pixel_font::kColumns && same; ++column) {
        same = pixel_font::Lit(c, column, row) == pixel_font::Lit('?', column, row);
      }
    }
    if (same) return false;
  }
  return true;
}

const std::string kId = "0123456789abcdef0123456789abcdef";

TEST(BoardWords, EveryPanelFitsWhateverTheBoardSays) {
  RunPlace best{4000, 9999999, 99999999, 9999999};
  RunPlace notBest{4000, std::nullopt, 99999999, 9999999};
  const std::string longReason(300, 'x');
  const std::string longWords =
      "replay:12: the keys run past the frames the header states, and then some more words than fit on two lines";
  const RunNews cases[] = {
      {BoardNews::kSending, {}, {}, {}},
      {BoardNews::kKept, kId, {}, {}},
      {BoardNews::kVerified, kId, best, {}},
      {BoardNews::kVerified, kId, notBest, {}},
      {BoardNews::kVerified, kId, {}, {}},
      {BoardNews::kRefused, kId, {}, longReason},
      {BoardNews::kRefused, kId, {}, longWords},
      {BoardNews::kRefused, {}, {}, "caf\xc3\xa9 \xe2\x9c\x93"},
  };
  for (const RunNews& news : cases) {
    const std::string words = PanelWords(news);
    SCOPED_TRACE(words);
    const std::vector<std::string> lines = Lines(words);
    EXPECT_LE(lines.size(), static_cast<std::size_t>(kPanelLines));
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(kPanelLineCharacters));
      EXPECT_TRUE(Drawable(line));
    }
  }
  // A reason too long for one line goes on at a space on the next.
  const std::vector<std::string> wrapped = Lines(PanelWords({BoardNews::kRefused, {}, {}, longWords}));
  ASSERT_EQ(wrapped.size(), 3u);
  EXPECT_EQ(wrapped[1], "THE KEYS RUN PAST THE FRAMES THE");
  EXPECT_EQ(wrapped[2], "HEADER STATES, AND THEN SOME MORE W...");
}

TEST(BoardWords, NamesAndReasonsInCharactersTheFontHas) {
  struct Case {
    std::string given;
    std::string shown;
  };
  const Case cases[] = {
      {"Zoë the 2nd", "ZO? THE 2ND"},               // one '?' for a character of two bytes
      {"\xe2\x9c\x93\xf0\x9f\x98\x80", "??"},       // three and four bytes
      {"tab\there", "TAB?HERE"},                    // a control character
      {"a-b_c.d", "A-B_C.D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Capitals(c.given), c.shown);
    EXPECT_TRUE(Drawable(Capitals(c.given)));
  }
  // The board's sentences for a refused name, in short, on one line.
  for (const char* reason : {"the name, or one that looks like it, belongs to another player",
                             "'player' and eight hex digits is how the board shows a key without a name",
                             "the name is not in Unicode normalization form C",
                             "the name holds U+2713, which names may not (letters, digits, space, '-', '_' and '.' only)"}) {
    const std::string notice = NameRefusedWords(reason);
    SCOPED_TRACE(notice);
    EXPECT_TRUE(notice.starts_with("NAME REFUSED: "));
    EXPECT_LE(notice.size(), static_cast<std::size_t>(kNoticeCharacters));
    EXPECT_EQ(notice.find('\n'), std::string::npos);
    EXPECT_TRUE(Drawable(notice));
  }
  EXPECT_EQ(NameRefusedWords("the name, or one that looks like it, belongs to another player"),
            "NAME REFUSED: TAKEN BY ANOTHER PLAYER");
}

TEST(BoardWords, TheWatchingBarFitsWithALongOwnerAndALongRun) {
  const WatchedRun runs[] = {
      {std::string(40, 'N'), 999999999, 9999999, 9999999, false},
      {std::string(40, 'N'), 999999999, 9999999, 9999999, true},
      {"PLAYER 1A2B3C4D", 0, 0, 1982, false},
  };
  for (const WatchedRun& run : runs) {
    const std::vector<std::string> lines = Lines(WatchBarWords(run));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(kNoticeCharacters)) << line;
      EXPECT_TRUE(Drawable(line)) << line;
    }
  }
}

}  // namespace
