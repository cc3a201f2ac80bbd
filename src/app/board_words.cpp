/*
 * Turns the board's news and a watched run's state into short text. PanelWords, NameRefusedWords
 * and WatchBarWords build capital-letter lines fitted to the panel or notice width with Cut and
 * Wrapped. Any board reason first goes through ShortReason and then Capitals. PlaceWords builds
 * the lower-case line for the terminal. Each function builds its string from its arguments and the
 * width constants alone.
 */
#include "app/board_words.h"

#include <algorithm>

namespace {

// The board's sentences a player meets most, in a few words each.
struct Shortened {
  std::string_view found;
  std::string_view said;
};
// Scanned from top to bottom, and the first entry whose found text occurs anywhere in the reason
// wins, so the order decides which phrase a reason matching two entries gets.
constexpr Shortened kShortReasons[] = {
    {"belongs to another player", "taken by another player"},
    {"is how the board shows a key", "looks like a key's label"},
    {"statement numbered as high", "an older name sent again"},
    {"not in Unicode normalization form C", "not in normal form"},
    {"may not start with a space", "spaces or marks misplaced"},
    {"may not end with a space", "ends with a space"},
    {"longer than", "too long for this board"},
    {"a copy: run", "a copy of another run"},
    {"bad signature", "its signature does not hold"},
    {"signed replays", "not signed"},
};

// Keeps at most `most` bytes and replaces a longer text's tail with three dots: with most 10, a
// 12-byte text keeps its first 7 bytes plus "...", 10 in all. It counts bytes, not characters.
std::string Cut(std::string text, std::size_t most) {
  if (text.size() <= most) return text;
  return text.substr(0, most - 3) + "...";
}

// `text` broken at spaces into lines of at most `width`, at most `lines` of
// them, the last cut if it must be.
std::string Wrapped(std::string_view text, std::size_t width, int lines) {
  std::string out;
  for (int line = 0; line < lines && !text.empty(); ++line) {
    if (line > 0) out += '\n';
    // The rest goes whole when it fits, and on the last allowed line it is cut with dots instead
    // of being broken again.
    if (text.size() <= width || line + 1 == lines) {
      out += Cut(std::string(text), width);
      break;
    }
    // Breaks at the last space at or before width; no space, or one only at the very start, means
    // a hard break at width. With width 8, "NAME IS TOO LONG" breaks at the space at 7, giving
    // "NAME IS", and "TOO LONG" fits the second line.
    std::size_t at = text.rfind(' ', width);
    if (at == std::string_view::npos || at == 0) at = width;
    out += text.substr(0, at);
    // Drops the space broken at, so the next line does not begin with it; a hard break drops
    // nothing.
    text.remove_prefix(std::min(text.size(), at + (text[at] == ' ' ? 1 : 0)));
  }
  return out;
}

// Start 0 reads as a fresh start; any other value is shown as its number, as in START 1000.
std::string StartName(std::int64_t start) { return start == 0 ? "A FRESH START" : "START " + std::to_string(start); }

}  // namespace

std::string Capitals(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A UTF-8 lead byte gives one '?' and its continuation bytes (10xxxxxx) give none, so a
    // two-byte "é" becomes a single '?'.
    if (byte >= 0x80) {
      if ((byte & 0xc0) != 0x80) out += '?';  // one per character, not per byte
    } else if (byte < 0x20 || byte == 0x7f) {
      // Control characters and DEL become '?' too; only printable ASCII passes, with lowercase
      // raised to capitals.
      out += '?';
    } else {
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return out;
}

std::string ShortReason(std::string_view reason) {
  for (const Shortened& s : kShortReasons) {
    // Any table match replaces the whole reason, prefix and all.
    if (reason.find(s.found) != std::string_view::npos) return std::string(s.said);
  }
  // "replay:12: the run ..." says where in the file; the player wants what.
  if (reason.starts_with("replay")) {
    // Only up to the first ": " is dropped, so "replay:12: the run ..." becomes "the run ...", and
    // a reason without one is returned as it came.
    const std::size_t colon = reason.find(": ");
    if (colon != std::string_view::npos) reason.remove_prefix(colon + 2);
  }
  return std::string(reason);
}

std::string PanelWords(const RunNews& news) {
  const std::size_t width = kPanelLineCharacters;
  switch (news.news) {
    case BoardNews::kNone: return {};
    case BoardNews::kSending: return "SENDING TO THE BOARD...";
    case BoardNews::kKept: return "KEPT, WILL BE SENT\nTHE BOARD IS AWAY OR BUSY";
    // The reason is shortened before it is put in capitals, because the table matches lowercase
    // sentences. It is then spread over at most two panel lines.
    case BoardNews::kRefused: return "REFUSED BY THE BOARD\n" + Wrapped(Capitals(ShortReason(news.reason)), width, 2);
    case BoardNews::kVerified: break;
  }
  const RunPlace& place = news.place;
  std::string words = "VERIFIED";
  if (place.start) {
    // With a rank and a start this gives "VERIFIED: RANK 3 FROM START 1000"; with only a start,
    // "VERIFIED FROM A FRESH START"; with neither, just "VERIFIED".
    words += place.rank ? ": RANK " + std::to_string(*place.rank) + " FROM " : " FROM ";
    words += StartName(*place.start);
  }
  // Only the first line is cut to the panel width; the lines added below it are not cut here.
  words = Cut(words, width);
  // A rank in the news is shown as a new best, so the player's earlier best is shown only when no
  // rank came.
  if (place.rank) {
    words += "\nNEW BEST!";
  } else if (place.bestScore && place.bestRank) {
    words += "\nYOUR BEST: " + std::to_string(*place.bestScore) + ", RANK " + std::to_string(*place.bestRank);
  }
  // The id as the board writes it (small hex digits), to find the run's page.
  if (!news.id.empty()) words += "\nRUN " + news.id;
  return words;
}

std::string NameRefusedWords(std::string_view reason) {
  return Cut("NAME REFUSED: " + Capitals(ShortReason(reason)), kNoticeCharacters);
}

std::string PlaceWords(const RunPlace& place) {
  std::string words;
  // Joins the parts with single spaces and puts none before the first.
  const auto add = [&words](const std::string& part) { words += (words.empty() ? "" : " ") + part; };
  if (place.rank) add("rank " + std::to_string(*place.rank));
  if (place.start) add("start " + std::to_string(*place.start));
  if (place.bestScore) add("best " + std::to_string(*place.bestScore));
  if (place.bestRank) add("best-rank " + std::to_string(*place.bestRank));
  // new-best comes last, and only with a rank, the same rule as the panel's NEW BEST!.
  if (place.rank) add("new-best");
  return words;
}

std::string WatchBarWords(const WatchedRun& run) {
  // The owner is cut before the score is added, so a long name cannot push the score out; the line
  // is cut again in case the score still runs over.
  std::string words = Cut("WATCHING " + run.owner, kNoticeCharacters);
  words += "  SCORE " + std::to_string(run.score);
  words = Cut(words, kNoticeCharacters);
  if (run.ended) return words + "\nTHE RUN HAS ENDED. Z: PLAY  X: WATCH AGAIN";
  // While the run plays, the second line gives frames played over the replay's total, and that
  // Escape stops.
  return words + "\nFRAME " + std::to_string(run.played) + " / " + std::to_string(run.total) + "   ESC: STOP";
}
