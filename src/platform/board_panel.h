// The score board's news for the game just lost, shown by the platform over
// the finished frame as the sound indicator is, never among the game's own
// drawing, so nothing the game draws or records changes. Only the desktop's
// backend has it; the program sets it, the game's rules never call it.
#pragma once

#include <cstdint>

enum class BoardPanel : int {
  kHidden,
  kSending,   // an arrow rising: on its way, or waiting for the board's re-play
  kVerified,  // a tick and the run's rank on the board (none when unknown)
  kRefused,   // a cross: the board will not take it
  kKept,      // an arrow into a tray: kept for later, the board being away
};

// From the next presented frame on, until called again. `rank` 0: none shown.
void ShowBoardPanel(BoardPanel panel, std::int64_t rank);
