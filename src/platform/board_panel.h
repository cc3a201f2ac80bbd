// What the program tells the player over the finished frame, drawn by the
// platform as the sound indicator is, never among the game's own drawing, so
// nothing the game draws or records changes: the score board's news for the
// game just lost, a notice from the board (a name it refused), and the bar
// shown while a replay is watched. Text is in the platform's own small font
// (pixel_font.h). Only the desktop's backend has these; the program sets
// them, the game's rules never call them.
#pragma once

#include <string_view>

enum class BoardPanel : int {
  kHidden,
  kSending,   // an arrow rising: on its way, or waiting for the board's re-play
  kVerified,  // a tick: the board re-played it
  kRefused,   // a cross: the board will not take it
  kKept,      // an arrow into a tray: kept for later, the board being away
};

// The panel's text: up to kPanelLines lines separated by '\n', each cut at
// kPanelLineCharacters.
inline constexpr int kPanelLines = 3;
inline constexpr int kPanelLineCharacters = 38;

// From the next presented frame on, until called again: the panel low in the
// middle, a sign for `panel` and `text` beside it.
void ShowBoardPanel(BoardPanel panel, std::string_view text);

// A line across the foot of the screen in the board's warning colour, cut at
// kNoticeCharacters; empty hides it. Shown until called again.
inline constexpr int kNoticeCharacters = 52;
void ShowBoardNotice(std::string_view text);

// Watching a replay: a bar of up to two lines ('\n' between) across the foot
// of the screen, each cut at kNoticeCharacters; empty hides it.
void ShowWatchBar(std::string_view text);
