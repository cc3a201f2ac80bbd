// The board's rules, apart from any store: which boards a verified run
// belongs to (its start and all starts; all time, its month, week and day in
// UTC), which of a player's runs is their best on a board, the cursor a page
// of a board continues from, and the digest that finds a run's copies. Both
// stores call these, so the two cannot drift apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/input_script.h"

// The starting progresses the game offers, one board each.
inline constexpr int kStarts[] = {0, 1000, 2000, 3000, 4000};
// The start code of the board of all starts.
inline constexpr int kAllStarts = -1;

// Every start a board is kept for: all starts, then each the game offers.
std::vector<int> BoardStarts();

enum class Period : int { kAll = 0, kMonth = 1, kWeek = 2, kDay = 3 };
inline constexpr Period kPeriods[] = {Period::kAll, Period::kMonth, Period::kWeek, Period::kDay};

// One board: a start (or kAllStarts), a period and which one of that period
// (0 for all time; else the UTC month, Monday-to-Sunday week or day number).
struct BoardId {
  int start = kAllStarts;
  Period period = Period::kAll;
  std::int64_t periodKey = 0;
  bool operator==(const BoardId&) const = default;
};

// "all", "month", "week", "day" and back; false for anything else.
const char* PeriodName(Period period);
bool ParsePeriod(std::string_view text, Period& period);

// Which month, week or day `unixSeconds` falls in (0 for all time).
std::int64_t PeriodKey(Period period, std::int64_t unixSeconds);

// The board of `start` and `period` that is current at `now`.
BoardId CurrentBoard(int start, Period period, std::int64_t now);

// The start board a game started at `progress` is listed on: progress
// rounded down to a thousand, within the starts the game offers.
int StartBoardOf(int progress);

// Every board a run belongs to: its start's (when known) and all starts',
// each for all time and for the month, week and day it was submitted in.
std::vector<BoardId> BoardsOf(std::optional<int> start, std::int64_t submitted);

// A verified run as the ranking update takes it: ranked under `playerKey`
// (the player its key stands under) on every board BoardsOf gives it.
struct RankedRun {
  std::string id;
  std::string playerKey;
  int score;
  std::int64_t verified;
  std::int64_t frames;
  std::optional<int> start;
  std::int64_t submitted;
};

// A run's place in a ranking: a higher score first, then the earlier verdict,
// then the smaller id, so that no two runs tie. A player's best on a board is
// their first run in this order, whichever order the runs were verified in.
struct RankKey {
  int score = 0;
  std::int64_t verified = 0;
  std::string id;
};
bool RanksBefore(const RankKey& a, const RankKey& b);

// The ranking update for one run on one board, as SQL both stores prepare
// with `?` parameters: start, period, period key, player key, run id, minus
// the score, verified, game frames, the run's start (or null). The player's
// row is put in when they have none, and replaced only by a run that ranks
// before it.
extern const char* const kRankingUpsert;

// Where a page of a board continues: after the row of this rank and key.
// The rank rides in the cursor, so a deep page counts no rows before it.
struct BoardCursor {
  std::int64_t rank = 0;
  RankKey key;
};
std::string CursorText(const BoardCursor& cursor);
// Strictly "RANK.SCORE.VERIFIED.ID" (plain decimals, 32 hex digits).
bool ParseCursor(std::string_view text, BoardCursor& cursor);

// One row of a board: a player's best run there, and its rank.
struct BoardRow {
  std::int64_t rank = 0;
  std::string id;
  std::string playerKey;
  std::optional<std::string> name;
  int score = 0;
  std::int64_t frames = 0;  // the game's own
  std::optional<int> start;
  std::int64_t verified = 0;
};

// One page of one board: the rows in rank order, and where the next page
// begins (none when this page reached the end).
struct BoardPage {
  std::vector<BoardRow> rows;
  std::optional<BoardCursor> next;
};

RankKey KeyOf(const BoardRow& row);
// Before any run: a key every run ranks after.
RankKey FirstKey();

// The page made of `rows`, read in rank order after the row keyed `after`
// of rank `rank` (0 and FirstKey from the top): at most `limit` of them
// ranked, and a cursor when one more row was read (stores read limit + 1).
BoardPage PageAfter(std::vector<BoardRow> rows, const RankKey& after, std::int64_t rank, std::int64_t limit);

// The page around `mine`, of rank `rank`: `before` are the rows just above
// it read upwards (nearest first), `rest` the page that follows it.
BoardPage PageAround(std::vector<BoardRow> before, BoardRow mine, std::int64_t rank, BoardPage rest);

// A rank is counted from data kept beside the rows, never by a pass over a
// board: each board's rows are counted by bands of 2^kBandBits points of
// minus the score (a trigger on board_entries keeps board_bands, so every
// writer, live update, rebuild or purge, keeps them exact in its own
// transaction). A row's rank is the rows of the bands before its own, plus
// the rows before it within its band, plus one: a read of at most
// (highest score / 2^kBandBits) band rows and one band's rows. The schema's
// triggers are written with this width: a new width is a new schema step.
inline constexpr int kBandBits = 11;
// Floor division, as SQL's `>>` on minus the score.
constexpr std::int64_t BandOf(std::int64_t minusScore) { return minusScore >> kBandBits; }
constexpr std::int64_t BandLow(std::int64_t band) { return band * (std::int64_t{1} << kBandBits); }

// A row's rank, as SQL both stores prepare with `?` parameters: start,
// period, period key, the row's band; start, period, period key, the band's
// lowest minus score, then the row's minus score, verified and run id.
extern const char* const kRankQuery;

// The rows and band counts of the ended boards of one start and period:
// parameters start, period, and the current period key. No page shows a
// board of a period gone by (the current ones are all a reader can ask
// for), so their rows are dropped, an index range each, by the verifiers'
// housekeeping.
extern const char* const kPurgeEndedEntries;
extern const char* const kPurgeEndedBands;

// The keys alone, whatever the header or the signature: another player's run
// signed again under a new key has the same digest.
std::string InputsDigest(const InputScript& script);

// After a re-play, the verified run a new one copies, if any: one with the
// same seed and final state, or with the same game (its fingerprint), which
// also finds a game framed otherwise (other title frames, keys that change
// nothing, another key's nonce grinding the same seed). Parameters: the new
// run's final state hash, its id, its fingerprint (or null); answers an id.
// SQLite's and PostgreSQL's spelling of the one query.
inline constexpr const char* kTwinQuery =
    "SELECT id FROM runs WHERE status = 'verified' AND id <> ?2 AND "
    "((state_hash = ?1 AND seed = (SELECT seed FROM runs WHERE id = ?2)) OR fingerprint = ?3) "
    "ORDER BY verified, id LIMIT 1";
inline constexpr const char* kTwinQueryPostgres =
    "SELECT id FROM runs WHERE status = 'verified' AND id <> $2 AND "
    "((state_hash = $1 AND seed = (SELECT seed FROM runs WHERE id = $2)) OR fingerprint = $3) "
    "ORDER BY verified, id LIMIT 1";

// The reason a copy is rejected with, naming the run it copies.
std::string CopyReason(const std::string& original);
