// What the desktop tells the player of the board and of a watched run, in
// the words the platform's small font can show (capitals, digits, the hex
// digits of a run's id): the lines of the game-over panel, the notice of a
// refused name and the watching bar. The terminal's --submit line too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/board_panel.h"
#include "submit/sender.h"

// The panel's lines ('\n' between) for `news`.
std::string PanelWords(const RunNews& news);

// The notice for a name the board refused with `reason`.
std::string NameRefusedWords(std::string_view reason);

// The board's reason for a refusal, short: its "replay:N: " prefix dropped
// and a few of its long sentences said in a few words.
std::string ShortReason(std::string_view reason);

// `text` in capitals; a character outside ASCII as one '?'.
std::string Capitals(std::string_view text);

// Where a run stands, for the terminal: "rank 3 start 1000 best 1200 rank 3
// new-best"; each part left out when the board did not say.
std::string PlaceWords(const RunPlace& place);

// What the watching bar says: whose run it is and, while it plays, its
// score and frames played; at its end what the keys do.
struct WatchedRun {
  std::string owner;  // the name, the key's label or the file's name
  int score = 0;
  std::int64_t played = 0;  // frames of the game shown so far
  std::int64_t total = 0;   // frames of the game in the replay
  bool ended = false;
};
std::string WatchBarWords(const WatchedRun& run);
