/*
 * Implements the board rules that both stores share: UTC calendar keys for each period, the boards
 * a run is ranked on, the ranking order and its SQL, paging, and the copy digest. Stores read rows
 * in rank order and pass them to PageAfter or PageAround, which number each row from the rank a
 * cursor carries. CursorText and ParseCursor turn that cursor into text and back, so a reader can
 * continue a board from a query string.
 */
#include "board/board_rules.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "replay/decimal.h"
#include "replay/signing.h"

namespace {

constexpr std::int64_t kDay = 86400;

// Floor division: seconds before 1970 still fall in the day they are in.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The proleptic Gregorian year and month (1..12) of a day counted from 1970-01-01.
void CivilMonth(std::int64_t days, std::int64_t& year, std::int64_t& month) {
  // The shift makes each year start in March, which puts any leap day at the year's end. Each era
  // of 146097 days is one 400-year Gregorian cycle, and FloorDiv keeps eras correct for days
  // before 1970.
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;  // March is 0
  // Shifted values 10 and 11 are January and February, which belong to the next calendar year, so
  // the year gets 1 added.
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr const char* kPeriodNames[] = {"all", "month", "week", "day"};

}  // namespace

std::vector<int> BoardStarts() {
  std::vector<int> starts = {kAllStarts};
  starts.insert(starts.end(), std::begin(kStarts), std::end(kStarts));
  return starts;
}

const char* PeriodName(Period period) { return kPeriodNames[static_cast<int>(period)]; }

bool ParsePeriod(std::string_view text, Period& period) {
  for (Period p : kPeriods) {
    if (text == PeriodName(p)) {
      period = p;
      return true;
    }
  }
  return false;
}

std::int64_t PeriodKey(Period period, std::int64_t unixSeconds) {
  const std::int64_t day = FloorDiv(unixSeconds, kDay);
  switch (period) {
    case Period::kAll: return 0;
    case Period::kDay: return day;
    // 1970-01-01 was a Thursday: three days on, weeks start on Mondays.
    case Period::kWeek: return FloorDiv(day + 3, 7);
    case Period::kMonth: {
      std::int64_t year = 0, month = 0;
      CivilMonth(day, year, month);
      // Months are counted from year 0, so January 1970 gives 1970 * 12 + 0 = 23640.
      return year * 12 + month - 1;
    }
  }
  // Reached only by a Period value outside the enum.
  return 0;
}

BoardId CurrentBoard(int start, Period period, std::int64_t now) {
  return BoardId{start, period, PeriodKey(period, now)};
}

int StartBoardOf(int progress) {
  // Division truncates before the clamp: 2750 gives 2000, 9000 is clamped to 4000, and -500 gives
  // 0.
  return std::clamp(progress / 1000 * 1000, kStarts[0], kStarts[std::size(kStarts) - 1]);
}

// Gives 4 boards, or 8 when the start is known, with the all-starts boards first.
std::vector<BoardId> BoardsOf(std::optional<int> start, std::int64_t submitted) {
  std::vector<BoardId> boards;
  std::vector<int> starts = {kAllStarts};
  if (start) starts.push_back(StartBoardOf(*start));
  for (int s : starts) {
    for (Period period : kPeriods) boards.push_back(BoardId{s, period, PeriodKey(period, submitted)});
  }
  return boards;
}

bool RanksBefore(const RankKey& a, const RankKey& b) {
  // Negating the score lets an ascending tuple put higher scores first. The widening cast keeps
  // negation of the lowest int from overflowing, and the order matches minus_score in the SQL.
  return std::tuple(-static_cast<std::int64_t>(a.score), a.verified, a.id) <
         std::tuple(-static_cast<std::int64_t>(b.score), b.verified, b.id);
}

// The order is kept as minus the score, so that one ascending index serves
// the ranking and a cursor's "after" is one row-value comparison.
const char* const kRankingUpsert =
    "INSERT INTO board_entries (start, period, period_key, player_key, run_id, minus_score, verified, frames, "
    "run_start) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (start, period, period_key, player_key) DO UPDATE SET run_id = excluded.run_id, "
    "minus_score = excluded.minus_score, verified = excluded.verified, frames = excluded.frames, "
    "run_start = excluded.run_start "
    "WHERE (excluded.minus_score, excluded.verified, excluded.run_id) < "
    "(board_entries.minus_score, board_entries.verified, board_entries.run_id)";

// Example: if the bands before the row's band hold 5 rows and 2 rows in its band rank before it,
// the rank is 5 + 2 + 1 = 8. coalesce turns a board with no earlier bands into 0.
const char* const kRankQuery =
    "SELECT CAST((SELECT coalesce(sum(entries), 0) FROM board_bands WHERE start = ? AND period = ? AND "
    "period_key = ? AND band < ?) AS BIGINT) + (SELECT count(*) FROM board_entries WHERE start = ? AND "
    "period = ? AND period_key = ? AND minus_score >= ? AND (minus_score, verified, run_id) < (?, ?, ?)) + 1";

// For the all-time period the key is always 0, so these delete nothing there.
const char* const kPurgeEndedEntries =
    "DELETE FROM board_entries WHERE start = ? AND period = ? AND period_key < ?";
const char* const kPurgeEndedBands = "DELETE FROM board_bands WHERE start = ? AND period = ? AND period_key < ?";

RankKey KeyOf(const BoardRow& row) { return RankKey{row.score, row.verified, row.id}; }

// INT_MAX and a verified value of -1 rank before any stored run, so a page after this key begins
// at rank 1.
RankKey FirstKey() { return RankKey{std::numeric_limits<int>::max(), -1, ""}; }

// Example: with rank 20, limit 10 and 11 rows read, rows get ranks 21 to 30 and the cursor holds
// rank 30 and row 30's key. With 10 rows or fewer, no cursor is set.
BoardPage PageAfter(std::vector<BoardRow> rows, const RankKey& after, std::int64_t rank, std::int64_t limit) {
  BoardPage page;
  RankKey last = after;
  for (BoardRow& row : rows) {
    if (static_cast<std::int64_t>(page.rows.size()) == limit) {
      page.next = BoardCursor{rank + limit, last};
      break;
    }
    page.rows.push_back(std::move(row));
    page.rows.back().rank = rank + static_cast<std::int64_t>(page.rows.size());
    last = KeyOf(page.rows.back());
  }
  return page;
}

// `before` is nearest first, so it is walked in reverse. With rank 10 and three rows before, they
// get ranks 7, 8 and 9. The rows of `rest` keep the ranks they already carry.
BoardPage PageAround(std::vector<BoardRow> before, BoardRow mine, std::int64_t rank, BoardPage rest) {
  BoardPage page;
  std::int64_t at = rank - static_cast<std::int64_t>(before.size());
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    page.rows.push_back(std::move(*it));
    page.rows.back().rank = at++;
  }
  page.rows.push_back(std::move(mine));
  page.rows.back().rank = rank;
  for (BoardRow& row : rest.rows) page.rows.push_back(std::move(row));
  page.next = rest.next;
  return page;
}

std::string CursorText(const BoardCursor& cursor) {
  return std::to_string(cursor.rank) + "." + std::to_string(cursor.key.score) + "." +
         std::to_string(cursor.key.verified) + "." + cursor.key.id;
}

// The id must be exactly 32 lowercase hex digits, and all dots before it split the first three
// fields. `cursor` is written only when every field parses.
bool ParseCursor(std::string_view text, BoardCursor& cursor) {
  std::string_view parts[4];
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    parts[i] = text.substr(0, dot);
    text.remove_prefix(dot + 1);
  }
  parts[3] = text;
  if (parts[3].size() != 32) return false;
  for (char c : parts[3]) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  BoardCursor parsed;
  if (!ParseDecimal(parts[0], parsed.rank) || parsed.rank < 1 || !ParseDecimal(parts[1], parsed.key.score) ||
      !ParseDecimal(parts[2], parsed.key.verified)) {
    return false;
  }
  parsed.key.id = parts[3];
  cursor = parsed;
  return true;
}

// Each run adds one line: its count, its pad bits, then the two flags side by side.
std::string InputsDigest(const InputScript& script) {
  std::string keys;
  for (const ScriptRun& r : script.runs) {
    keys += std::to_string(r.count) + ":" + std::to_string(r.input.padBits) + ":" +
            std::to_string(r.input.escapeDown) + std::to_string(r.input.closeWindow) + "\n";
  }
  return DigestText(keys);
}

std::string CopyReason(const std::string& original) {
  return "a copy: run " + original + " is the same game (the same seed, and the same play at each checkpoint and at "
         "its end)";
}
