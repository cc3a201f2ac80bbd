// The boards as the store keeps them, against the store's own interface: on
// 10,000 random runs verified in a random order, every board read page by
// page is the ranking worked out here from the runs alone (each player's best
// once, best first), before and after `Rebuild`; `Around` finds a player at
// their rank, and every player's rank on each current board (counted from
// the kept counts, not the rows) is their row's place on it, also after the
// boards of ended periods are purged. A store of the schema before the rankings is migrated with its
// verified runs on the boards. The same on PostgreSQL (when
// CORVANET_BOARD_TEST_STORE=postgresql, under pg_virtualenv), where both
// stores are also shown to reach the same version with the same tables.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <pqxx/pqxx>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/board_rules.h"
#include "board/schema.h"
#include "board/store.h"
#include "support/temp_dir.h"

namespace {

bool OnPostgres() {
  const char* store = std::getenv("CORVANET_BOARD_TEST_STORE");
  return store != nullptr && std::string(store) == "postgresql";
}

// A fresh store: an SQLite file in `folder`, or a PostgreSQL database of its own.
class FreshStore {
 public:
  FreshStore() {
    if (OnPostgres()) {
      static int made = 0;
      database_ = "corvanet_rankings_" + std::to_string(getpid()) + "_" + std::to_string(++made);
      EXPECT_EQ(std::system(("createdb " + database_).c_str()), 0);
      url_ = "postgresql:///" + database_;
    } else {
      url_ = "sqlite:" + folder_.File("board.db");
    }
    std::string error;
    store_ = OpenStore(url_, 2, error);
    EXPECT_NE(store_, nullptr) << error;
  }
  ~FreshStore() {
    store_.reset();
    if (!database_.empty()) std::system(("dropdb --if-exists " + database_).c_str());
  }
  Store& operator*() { return *store_; }
  Store* operator->() { return store_.get(); }
  bool Open() const { return store_ != nullptr; }
  const std::string& Database() const { return database_; }

 private:
  testsupport::TempDir folder_;
  std::string database_;
  std::string url_;
  std::unique_ptr<Store> store_;
};

std::string Id(int n) {
  char text[33];
  std::snprintf(text, sizeof text, "%032x", n);
  return text;
}

std::string Key(int n) {
  char text[65];
  std::snprintf(text, sizeof text, "%064x", n);
  return text;
}

struct MadeRun {
  std::string id;
  std::string player;
  int score;
  std::int64_t verified;
  std::int64_t frames;
  std::optional<int> start;
  std::int64_t submitted;
  bool accepted;
};

// The expected rows of `board`: each player's first run in rank order.
std::vector<BoardRow> Expected(const std::vector<MadeRun>& runs, const BoardId& board) {
  std::map<std::string, const MadeRun*> best;
  for (const MadeRun& run : runs) {
    if (!run.accepted) continue;
    const std::vector<BoardId> boards = BoardsOf(run.start, run.submitted);
    if (std::find(boards.begin(), boards.end(), board) == boards.end()) continue;
    const MadeRun*& held = best[run.player];
    if (held == nullptr || RanksBefore({run.score, run.verified, run.id}, {held->score, held->verified, held->id})) {
      held = &run;
    }
  }
  std::vector<const MadeRun*> order;
  for (const auto& [player, run] : best) order.push_back(run);
  std::sort(order.begin(), order.end(), [](const MadeRun* a, const MadeRun* b) {
    return RanksBefore({a->score, a->verified, a->id}, {b->score, b->verified, b->id});
  });
  std::vector<BoardRow> rows;
  for (const MadeRun* run : order) {
    BoardRow row;
    row.rank = static_cast<std::int64_t>(rows.size()) + 1;
    row.id = run->id;
    row.playerKey = run->player;
    row.score = run->score;
    row.frames = run->frames;
    row.start = run->start;
    row.verified = run->verified;
    rows.push_back(row);
  }
  return rows;
}

// The whole board as the store gives it, a page of `pageSize` after another.
std::vector<BoardRow> Read(Store& store, const BoardId& board, std::int64_t pageSize) {
  std::vector<BoardRow> rows;
  std::optional<BoardCursor> after;
  for (int pages = 0; pages < 100000; ++pages) {
    const Stored<BoardPage> page = store.Board(board, after, pageSize);
    EXPECT_TRUE(page.ok());
    if (!page.ok()) break;
    rows.insert(rows.end(), page->rows.begin(), page->rows.end());
    if (!page->next) break;
    EXPECT_EQ(static_cast<std::int64_t>(page->rows.size()), pageSize);
    after = page->next;
  }
  return rows;
}

void ExpectSameRows(const std::vector<BoardRow>& got, const std::vector<BoardRow>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].rank, expected[i].rank);
    EXPECT_EQ(got[i].id, expected[i].id);
    EXPECT_EQ(got[i].playerKey, expected[i].playerKey);
    EXPECT_EQ(got[i].score, expected[i].score);
    EXPECT_EQ(got[i].frames, expected[i].frames);
    EXPECT_EQ(got[i].start, expected[i].start);
  }
}

TEST(Rankings, LiveUpdatesARebuildAndARankingWorkedOutFromTheRunsAgree) {
  FreshStore store;
  ASSERT_TRUE(store.Open());
  std::mt19937 random(20261214);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  constexpr int kRuns = 10000;
  constexpr std::int64_t kNow = 1'765'700'000;  // a fixed day: the boards do not follow the clock here
  std::vector<MadeRun> runs;
  for (int i = 0; i < kRuns; ++i) {
    MadeRun run;
    run.id = Id(i);
    run.player = Key(pick(400));
    // Few scores, so ties are many and the verdict's time and the id decide;
    // spread over many bands of counts, some just either side of a band's edge.
    run.score = pick(8) == 0 ? 2048 * (1 + pick(14)) + pick(3) - 1 : pick(300) * 100;
    run.verified = kNow - pick(5000);
    run.frames = 600 + pick(100000);
    run.start = pick(12) == 0 ? std::nullopt : std::optional<int>(kStarts[pick(5)]);
    run.submitted = kNow - pick(70 * 86400);
    run.accepted = pick(5) != 0;
    runs.push_back(run);
    NewRun submitted;
    submitted.id = run.id;
    submitted.playerKey = run.player;
    submitted.seed = static_cast<std::uint32_t>(i);
    submitted.inputsHash = run.id;
    submitted.frames = run.frames;
    submitted.replay = "x";
    submitted.submitted = run.submitted;
    const Stored<SubmitResult> stored = store->Submit(submitted, kRuns, std::int64_t{1} << 40);
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored->outcome, SubmitOutcome::kQueued);
  }
  // Verdicts in an order of their own, not the ranking's.
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t i : order) {
    const MadeRun& run = runs[i];
    JobResult result;
    result.verified = run.accepted;
    result.score = run.score;
    result.frames = run.frames + 11;
    result.gameFrames = run.frames;
    result.start = run.start;
    result.stateHash = run.id;
    result.reasonCode = "score";
    result.reason = "made so";
    result.finished = run.verified;
    ASSERT_TRUE(store->FinishJob(run.id, result).ok());
  }

  std::set<std::pair<int, std::pair<int, std::int64_t>>> seen;
  std::vector<BoardId> boards;
  for (const MadeRun& run : runs) {
    for (const BoardId& board : BoardsOf(run.start, run.submitted)) {
      if (seen.insert({board.start, {static_cast<int>(board.period), board.periodKey}}).second) {
        boards.push_back(board);
      }
    }
  }
  ASSERT_GT(boards.size(), 300u);
  // All time and two other boards of each start read in small pages; the rest whole.
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const BoardId& board : boards) {
      SCOPED_TRACE(std::to_string(board.start) + " " + PeriodName(board.period) + " " +
                   std::to_string(board.periodKey));
      const std::vector<BoardRow> expected = Expected(runs, board);
      ExpectSameRows(Read(*store, board, board.period == Period::kAll ? 7 : 100), expected);
      if (testing::Test::HasFailure()) return;
    }
  };
  // Each player's rank on each board current at kNow, as the player's page
  // gives it, is their row's place on that board; the same through a run's.
  std::set<std::string> players;
  for (const MadeRun& run : runs) players.insert(run.player);
  const auto checkRanks = [&](const char* when) {
    SCOPED_TRACE(when);
    std::map<std::pair<int, int>, std::vector<BoardRow>> current;
    for (int start : BoardStarts()) {
      for (Period period : kPeriods) {
        current[{start, static_cast<int>(period)}] = Expected(runs, CurrentBoard(start, period, kNow));
      }
    }
    std::size_t ranked = 0;
    for (const std::string& player : players) {
      const Stored<PlayerRecord> record = store->Player(player, kNow, 1);
      ASSERT_TRUE(record.ok());
      std::size_t onBoards = 0;
      for (const auto& [board, rows] : current) {
        onBoards += static_cast<std::size_t>(
            std::count_if(rows.begin(), rows.end(), [&](const BoardRow& row) { return row.playerKey == player; }));
      }
      ASSERT_EQ(record->standings.size(), onBoards) << player;
      for (const Standing& standing : record->standings) {
        const std::vector<BoardRow>& rows = current[{standing.board.start, static_cast<int>(standing.board.period)}];
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const BoardRow& r) { return r.playerKey == player; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(standing.row.rank, row->rank) << player << " on " << standing.board.start << " "
                                                << PeriodName(standing.board.period);
        EXPECT_EQ(standing.row.id, row->id);
        ++ranked;
      }
      if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(ranked, players.size()) << "the players are on the boards of the day and week too";
    const std::vector<BoardRow>& all = current[{kAllStarts, static_cast<int>(Period::kAll)}];
    for (std::size_t at = 0; at < all.size(); at += 37) {
      const Stored<std::vector<Standing>> standings = store->RunStandings(all[at].id, kNow);
      ASSERT_TRUE(standings.ok());
      const auto onAll = std::find_if(standings->begin(), standings->end(), [](const Standing& s) {
        return s.board.start == kAllStarts && s.board.period == Period::kAll;
      });
      ASSERT_NE(onAll, standings->end());
      EXPECT_EQ(onAll->row.rank, all[at].rank);
    }
  };
  check("live");
  checkRanks("live");
  // A player's place and the rows about it.
  const BoardId everything{kAllStarts, Period::kAll, 0};
  const std::vector<BoardRow> all = Expected(runs, everything);
  for (std::size_t at : {std::size_t{0}, all.size() / 2, all.size() - 1}) {
    const Stored<BoardPage> around = store->Around(everything, all[at].playerKey, 9);
    ASSERT_TRUE(around.ok());
    const std::size_t from = at < 4 ? 0 : at - 4;
    std::vector<BoardRow> expected(all.begin() + static_cast<std::ptrdiff_t>(from),
                                   all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + 9)));
    if (at + 5 > all.size()) expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at - from + 1), expected.end());
    ExpectSameRows(around->rows, expected);
  }
  ASSERT_TRUE(store->Rebuild().ok());
  check("rebuilt");
  checkRanks("rebuilt");

  // The boards of ended periods go; the current ones and their ranks stay.
  const Stored<std::int64_t> purged = store->PurgeEndedBoards(kNow);
  ASSERT_TRUE(purged.ok());
  EXPECT_GT(*purged, 0);
  for (const BoardId& board : boards) {
    const bool current = board.periodKey == PeriodKey(board.period, kNow);
    const Stored<BoardPage> page = store->Board(board, {}, 1);
    ASSERT_TRUE(page.ok());
    SCOPED_TRACE(std::to_string(board.start) + " " + PeriodName(board.period) + " " + std::to_string(board.periodKey));
    if (current) {
      EXPECT_EQ(page->rows.empty(), Expected(runs, board).empty());
    } else {
      EXPECT_TRUE(page->rows.empty());
    }
  }
  checkRanks("purged");
}

// The schema before the rankings, with a verified run in it: migrated, the
// run is on the boards of all starts.
TEST(Rankings, AStoreFromBeforeTheRankingsIsMigratedWithItsVerifiedRunsOnTheBoards) {
  if (OnPostgres()) GTEST_SKIP() << "the same migration list serves both; shown on SQLite";
  testsupport::TempDir folder;
  const std::string path = folder.File("old.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  for (std::size_t step = 0; step < 2; ++step) {
    ASSERT_EQ(sqlite3_exec(db, Migrations()[step].sqlite, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  const std::string insert =
      "PRAGMA user_version = 2; INSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, score, "
      "state_hash, submitted, verified) VALUES ('" + Id(1) + "', '" + Key(7) + "', 1, 'h', 4000, 'x', 'verified', "
      "1234, 's', 1765700000, 1765700010);";
  ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  std::string error;
  const std::unique_ptr<Store> store = OpenStore("sqlite:" + path, 1, error);
  ASSERT_NE(store, nullptr) << error;
  for (Period period : kPeriods) {
    const Stored<BoardPage> page = store->Board(BoardId{kAllStarts, period, PeriodKey(period, 1765700000)}, {}, 10);
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page->rows.size(), 1u) << PeriodName(period);
    EXPECT_EQ(page->rows[0].id, Id(1));
    EXPECT_EQ(page->rows[0].score, 1234);
    EXPECT_EQ(page->rows[0].frames, 4000) << "the whole run's frames, the game's own being unknown";
  }
  const Stored<BoardPage> byStart = store->Board(BoardId{0, Period::kAll, 0}, {}, 10);
  ASSERT_TRUE(byStart.ok());
  EXPECT_TRUE(byStart->rows.empty()) << "a run of unknown start is on no start's board";
}

// Table name -> its columns, and the version, as each database says.
using Shape = std::map<std::string, std::set<std::string>>;

TEST(Rankings, BothStoresReachTheSameVersionWithTheSameTablesAndIndexes) {
  if (!OnPostgres()) GTEST_SKIP() << "needs PostgreSQL (run under pg_virtualenv)";
  FreshStore postgres;
  ASSERT_TRUE(postgres.Open());
  testsupport::TempDir folder;
  std::string error;
  ASSERT_NE(OpenStore("sqlite:" + folder.File("b.db"), 1, error), nullptr) << error;

  Shape lite, pg;
  std::set<std::string> liteIndexes, pgIndexes;
  int liteVersion = -1, pgVersion = -1;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(folder.File("b.db").c_str(), &db), SQLITE_OK);
  const auto each = [&](const std::string& sql, auto&& row) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
  };
  const auto text = [](sqlite3_stmt* s, int c) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c))); };
  each("PRAGMA user_version", [&](sqlite3_stmt* s) { liteVersion = sqlite3_column_int(s, 0); });
  each("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table'",
       [&](sqlite3_stmt* s) { lite[text(s, 0)].insert(text(s, 1)); });
  each("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%'",
       [&](sqlite3_stmt* s) { liteIndexes.insert(text(s, 0)); });
  sqlite3_close(db);

  pqxx::connection connection("dbname=" + postgres.Database());
  pqxx::read_transaction work(connection);
  pgVersion = work.exec("SELECT version FROM schema_version")[0][0].as<int>();
  for (const pqxx::row& row : work.exec("SELECT table_name, column_name FROM information_schema.columns "
                                         "WHERE table_schema = 'public' AND table_name <> 'schema_version'")) {
    pg[row[0].as<std::string>()].insert(row[1].as<std::string>());
  }
  for (const pqxx::row& row : work.exec("SELECT indexname FROM pg_indexes WHERE schemaname = 'public' AND "
                                         "indexname NOT LIKE '%_pkey' AND indexname NOT LIKE '%_key'")) {
    pgIndexes.insert(row[0].as<std::string>());
  }
  EXPECT_EQ(pgVersion, liteVersion);
  EXPECT_EQ(pg, lite);
  EXPECT_EQ(pgIndexes, liteIndexes);
  EXPECT_EQ(liteVersion, static_cast<int>(Migrations().size()));
}

}  // namespace
