// The board's pages as HTML, made on the server from what the store gave:
// no script, every name and reason escaped, one style sheet inline (the
// pages' Content-Security-Policy allows nothing else), readable at a phone's
// width. The handlers choose what to show; these only lay it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/store.h"

// What a board page shows besides its rows: which board, and how it was asked for.
struct BoardView {
  int start = kAllStarts;
  Period period = Period::kAll;
  std::optional<std::string> around;  // a player key
  bool servesThePage = false;  // the game's page is at /play/: the board says where to play
};

std::string BoardHtml(const BoardView& view, const BoardPage& page);
std::string PlayerHtml(const std::string& playerKey, const PlayerRecord& player);
// `checkpoints`: how many the re-play compared (verified runs only).
std::string RunHtml(const RunRecord& run, const std::vector<Standing>& standings, std::int64_t checkpoints);
std::string ErrorHtml(const std::string& title, const std::string& message);

// Shared with the JSON: a key's name as the board shows it, and a board's query.
std::string ShownName(const std::optional<std::string>& name, const std::string& key);
std::string BoardQuery(int start, Period period, const std::string& rest);
