// The store on one machine: an SQLite file in WAL mode, so readers never wait
// for the writer; a bounded pool of connections, one for each thread at
// work, so reads run side by side; every change in an IMMEDIATE transaction,
// so writers queue on the busy timeout instead of failing. Every result code
// is checked: a failed BEGIN, step or COMMIT is a failure of the call, never
// an answer. Every value goes through a bound parameter.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/fair_queue.h"
#include "board/schema.h"
#include "board/store.h"
#include "board/store_call.h"

namespace {

// How long a writer waits for another before its call fails.
constexpr int kBusyMilliseconds = 5000;

// What SQLite said, as the failure of `what`.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  // The message is taken from the connection's most recent error, so Fail must be called before
  // any other sqlite3 call on the same handle replaces it. Because it never returns, Step needs no
  // value after its error branch.
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

// A connection's prepared statements, kept by their SQL for its next calls:
// a player's page runs the same few statements on every request, and
// preparing them again each time cost as much as running them.
class KeptStatements {
 public:
  // More texts than the store's code has statements would mean SQL built
  // from values; past this, statements are finalized rather than kept.
  static constexpr std::size_t kMostTexts = 128;

  KeptStatements() = default;
  KeptStatements(const KeptStatements&) = delete;
  KeptStatements& operator=(const KeptStatements&) = delete;
  // Runs after Connection's destructor body has called sqlite3_close_v2, since members are
  // destroyed after the body. close_v2 keeps the handle open until its last statement is
  // finalized, so for a pooled connection the actual close happens here.
  ~KeptStatements() {
    for (auto& [sql, statements] : kept_) {
      for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    }
  }

  // A statement kept for `sql` (reset, no values bound), or null.
  sqlite3_stmt* Take(const std::string& sql) {
    // Each text maps to a stack of idle statements, so two Statements alive at once with the same
    // SQL each get their own prepared copy. An empty stack, or a text never seen, sends the caller
    // to prepare a fresh one.
    const auto found = kept_.find(sql);
    if (found == kept_.end() || found->second.empty()) return nullptr;
    sqlite3_stmt* statement = found->second.back();
    found->second.pop_back();
    return statement;
  }

  // Takes back a statement done with: reset and kept, or finalized.
  void Give(const std::string& sql, sqlite3_stmt* statement) {
    // Reset and cleared before it is kept, so the next Take gets a statement with no rows pending
    // and no values left from this call. This also holds when the statement stopped partway
    // through its rows or stepped into an error.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const auto found = kept_.find(sql);
    if (found != kept_.end()) {
      found->second.push_back(statement);
    } else if (kept_.size() < kMostTexts) {
      kept_[sql].push_back(statement);
    } else {
      sqlite3_finalize(statement);
    }
  }

 private:
  // Idle prepared statements, keyed by their exact SQL text. Only statements that have been reset
  // and cleared are stored here.
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> kept_;
};

// A connection as the store's calls use it: the handle, and where its
// statements are kept (none for a connection used once, at start-up).
class Db {
 public:
  // Copied by value into Statement and the helpers, and owns nothing. A null kept_ makes every
  // Statement prepare its own statement and finalize it when done, as for the start-up connection.
  Db(sqlite3* handle, KeptStatements* kept = nullptr) : handle_(handle), kept_(kept) {}  // NOLINT: a handle is a Db
  operator sqlite3*() const { return handle_; }  // NOLINT: every sqlite3 call takes the handle
  KeptStatements* Kept() const { return kept_; }

 private:
  sqlite3* handle_;
  KeptStatements* kept_;
};

// One prepared statement for one use: it takes a kept statement for the same SQL or prepares a new
// one, and its destructor gives it back for the connection's next call. Bind positions start at 1,
// as in SQLite; column indexes start at 0.
class Statement {
 public:
  // sql_ is stored only when statements are kept, because the destructor needs the text as the key
  // to give the statement back. A failed prepare throws from the constructor, so the destructor
  // never runs on a statement that was not made.
  Statement(Db db, const std::string& sql) : db_(db), kept_(db.Kept()) {
    if (kept_ != nullptr) {
      sql_ = sql;
      statement_ = kept_->Take(sql_);
      if (statement_ != nullptr) return;
    }
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      Fail(db_, "preparing a statement");
    }
  }
  // The statement goes back even after a throw or a partial read. Give resets it, so rows left
  // unread are not carried into the next call.
  ~Statement() {
    if (kept_ != nullptr) {
      kept_->Give(sql_, statement_);
    } else {
      sqlite3_finalize(statement_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int at, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time. The string may therefore be a
    // temporary that is gone before Step, as the std::string built in FinishJob is.
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int at, std::int64_t value) {
    sqlite3_bind_int64(statement_, at, value);
    return *this;
  }
  // An int widens to int64, so every integer goes through sqlite3_bind_int64. The optional
  // overload below binds NULL when empty, as for a run with no start.
  Statement& Bind(int at, int value) { return Bind(at, static_cast<std::int64_t>(value)); }
  Statement& Bind(int at, double value) {
    sqlite3_bind_double(statement_, at, value);
    return *this;
  }
  Statement& Bind(int at, const std::optional<int>& value) {
    if (value) return Bind(at, *value);
    return BindNull(at);
  }
  Statement& BindNull(int at) {
    sqlite3_bind_null(statement_, at);
    return *this;
  }
  // True while a row is there to read, false at the end; any error throws.
  bool Step() {
    // SQLITE_BUSY after the busy timeout has run out throws like any other code; it is never read
    // as "no row".
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    Fail(db_, "running a statement");
  }
  // Runs to the end.
  void Run() {
    // Steps until SQLITE_DONE and discards any rows. It is used both for statements that return
    // nothing and to finish statements whose single RETURNING row was already read, as in Submit
    // and FinishJob.
    while (Step()) {
    }
  }
  // Runs again with new values.
  void Reset() {
    // Needed before binding again within one call, because SQLite binds only to a statement that
    // has been reset. The loops over senders, keys and boards reuse one statement this way.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  std::int64_t Int(int column) { return sqlite3_column_int64(statement_, column); }
  double Real(int column) { return sqlite3_column_double(statement_, column); }
  bool IsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  // Read as a blob together with its byte count, so text and replay bytes containing zero bytes
  // come back whole. A NULL or zero-length value gives an empty string.
  std::string Text(int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return bytes == nullptr ? std::string()
                            : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::optional<std::string> MaybeText(int column) {
    if (IsNull(column)) return std::nullopt;
    return Text(column);
  }
  // Narrowed to int. NULL stays distinct from 0, so an unscored or startless run reads as empty
  // rather than as zero.
  std::optional<int> MaybeInt(int column) {
    if (IsNull(column)) return std::nullopt;
    return static_cast<int>(Int(column));
  }

 private:
  sqlite3* db_;
  KeptStatements* kept_;
  std::string sql_;
  sqlite3_stmt* statement_ = nullptr;
};

// Meant for fixed SQL with no values. sqlite3_exec runs every statement in the text, which the
// migration steps rely on, since each step holds several statements.
void Exec(sqlite3* db, const char* sql, const char* what) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, what);
}

// BEGIN IMMEDIATE (or a deferred BEGIN, for reads) now, checked; ROLLBACK
// unless committed; a COMMIT that fails is a failure of the call.
class Transaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at the start. A writer therefore waits on the busy
  // timeout before doing anything, rather than failing midway when a read would turn into a write.
  // The deferred read BEGIN still gives every SELECT in the transaction one snapshot.
  Transaction(sqlite3* db, bool write) : db_(db) {
    Exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN", "beginning a transaction");
  }
  // Every early return inside a transaction, such as Submit's kKnown or kOverQuota, and every
  // throw rolls back here.
  ~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // done_ is set only after COMMIT succeeds. A failed COMMIT therefore throws and the destructor
  // still issues ROLLBACK.
  void Commit() {
    Exec(db_, "COMMIT", "committing");
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};

// The column order must match ReadRun's indexes 0 to 11. A key joined to another reads its player
// from player_keys and takes that player's name; an unjoined key is its own player. game_frames
// falls back to frames when it is NULL. The trailing space lets callers append WHERE directly.
constexpr const char* kRunColumns =
    "r.id, r.player_key, p.name, r.status, r.score, r.frames, coalesce(r.game_frames, r.frames), r.start, "
    "r.reason, r.submitted, r.verified, coalesce(k.player, r.player_key) "
    "FROM runs r LEFT JOIN player_keys k ON k.key = r.player_key "
    "LEFT JOIN players p ON p.key = coalesce(k.player, r.player_key) ";

// verified stays unset while the column is NULL, which is the case for a run still queued.
RunRecord ReadRun(Statement& query) {
  RunRecord record;
  record.id = query.Text(0);
  record.playerKey = query.Text(1);
  record.name = query.MaybeText(2);
  record.status = query.Text(3);
  record.score = query.MaybeInt(4);
  record.frames = query.Int(5);
  record.gameFrames = query.Int(6);
  record.start = query.MaybeInt(7);
  record.reason = query.MaybeText(8);
  record.submitted = query.Int(9);
  if (!query.IsNull(10)) record.verified = query.Int(10);
  record.player = query.Text(11);
  return record;
}

// Scores are stored negated as minus_score, so ascending index order puts the best first; negating
// again here gives the score back. The columns match ReadEntry's indexes and, shifted by three,
// those read in Standings.
constexpr const char* kEntryColumns =
    "e.run_id, e.player_key, p.name, -e.minus_score, e.frames, e.run_start, e.verified FROM board_entries e "
    "LEFT JOIN players p ON p.key = e.player_key ";

BoardRow ReadEntry(Statement& query) {
  BoardRow row;
  row.id = query.Text(0);
  row.playerKey = query.Text(1);
  row.name = query.MaybeText(2);
  row.score = static_cast<int>(query.Int(3));
  row.frames = query.Int(4);
  row.start = query.MaybeInt(5);
  row.verified = query.Int(6);
  return row;
}

// Fills parameters 1 to 3 in the order every board query names them: start, period, period key.
Statement& BindBoard(Statement& query, const BoardId& board) {
  return query.Bind(1, board.start).Bind(2, static_cast<int>(board.period)).Bind(3, board.periodKey);
}

// Binds the rank key in the form the index holds it: negated score, then verified time, then run
// id. A row comparison (minus_score, verified, run_id) > key then means "ranked after". For
// example, two runs that both scored 5000 rank by earlier verified time, then by smaller id.
Statement& BindKey(Statement& query, int at, const RankKey& key) {
  return query.Bind(at, -static_cast<std::int64_t>(key.score)).Bind(at + 1, key.verified).Bind(at + 2, key.id);
}

class SqliteStore final : public Store {
 public:
  // Opens no connection here; Borrow opens them lazily. OpenSqliteStore calls Migrate before it
  // hands the store out.
  SqliteStore(std::string path, int connections) : path_(std::move(path)), capacity_(connections) {}
  ~SqliteStore() override = default;

  // Not Guarded: the caller says why the board cannot start, once.
  bool Migrate(std::string& error) {
    // The file's device and inode are recorded only after migration succeeds. If stat fails, as
    // for a path that names no file on disk, opened_ stays zero and Healthy skips its file checks.
    try {
      Lease lease(*this);
      MigrateWith(lease.db);
      struct stat file{};
      if (stat(path_.c_str(), &file) == 0) opened_ = {file.st_dev, file.st_ino};
      return true;
    } catch (const std::exception& failure) {
      error = std::string("migrating the database: ") + failure.what();
      return false;
    }
  }

  // The checks run in order inside one write transaction: a known id, a live copy of the same
  // inputs, a full queue, then the key's byte quota. Every early return rolls back, so a refused
  // run is charged nothing.
  Stored<SubmitResult> Submit(const NewRun& run, std::int64_t maxQueued, std::int64_t keyQuota) override {
    return Guarded("storing a run", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      SubmitResult result;
      Statement known(lease.db, "SELECT status FROM runs WHERE id = ?");
      if (known.Bind(1, run.id).Step()) {
        result.outcome = SubmitOutcome::kKnown;
        result.status = known.Text(0);
        return result;
      }
      Statement copy(lease.db, "SELECT id FROM runs WHERE inputs_hash = ? AND status <> 'rejected'");
      if (copy.Bind(1, run.inputsHash).Step()) {
        result.outcome = SubmitOutcome::kCopy;
        result.copyOf = copy.Text(0);
        return result;
      }
      Statement depth(lease.db, "SELECT count(*) FROM runs WHERE status = 'queued'");
      // maxQueued counts queued runs from every key. For example, with maxQueued 100 and 100 runs
      // already queued, the next run is refused even from a key that has none queued.
      if (depth.Step() && depth.Int(0) >= maxQueued) {
        result.outcome = SubmitOutcome::kQueueFull;
        return result;
      }
      const auto bytes = static_cast<std::int64_t>(run.replay.size());
      Statement stored(lease.db,
                       "INSERT INTO key_bytes (player_key, bytes) VALUES (?, ?) "
                       "ON CONFLICT (player_key) DO UPDATE SET bytes = bytes + excluded.bytes RETURNING bytes");
      // The upsert adds the run's bytes before the quota check and returns the new total. With 900
      // bytes already stored, a 200-byte replay and a quota of 1000, RETURNING gives 1100 and the
      // run is refused; the rollback then undoes the addition.
      if (stored.Bind(1, run.playerKey).Bind(2, bytes).Step() && stored.Int(0) > keyQuota) {
        result.outcome = SubmitOutcome::kOverQuota;
        return result;  // rolled back, the count with it
      }
      // Finishes the upsert, whose one row was already read above.
      stored.Run();
      // Charges both the key's and the address's senders in the same transaction, so if the insert
      // below throws, the charge rolls back with it.
      const QueuePlace place = Place(lease.db, run);
      Statement insert(lease.db,
                       "INSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, submitted, "
                       "address, queue_tag, bytes) VALUES (?, ?, ?, ?, ?, ?, 'queued', ?, ?, ?, ?)");
      insert.Bind(1, run.id).Bind(2, run.playerKey).Bind(3, static_cast<std::int64_t>(run.seed));
      insert.Bind(4, run.inputsHash).Bind(5, run.frames).Bind(6, run.replay).Bind(7, run.submitted);
      insert.Bind(8, run.address).Bind(9, place.tag).Bind(10, bytes);
      insert.Run();
      transaction.Commit();
      result.outcome = SubmitOutcome::kQueued;
      result.status = "queued";
      return result;
    });
  }

  Stored<std::optional<RunRecord>> Run(const std::string& id) override {
    return Guarded("reading a run", [&]() -> std::optional<RunRecord> {
      Lease lease(*this);
      // The SQL is built only from constant text; the id goes in as a bound parameter.
      Statement query(lease.db, (std::string("SELECT ") + kRunColumns + "WHERE r.id = ?").c_str());
      if (!query.Bind(1, id).Step()) return std::nullopt;
      return ReadRun(query);
    });
  }

  Stored<std::optional<std::string>> Replay(const std::string& id) override {
    return Guarded("reading a replay", [&]() -> std::optional<std::string> {
      Lease lease(*this);
      Statement query(lease.db, "SELECT replay FROM runs WHERE id = ?");
      if (!query.Bind(1, id).Step()) return std::nullopt;
      return query.Text(0);
    });
  }

  Stored<BoardPage> Board(const BoardId& board, const std::optional<BoardCursor>& after,
                          std::int64_t limit) override {
    return Guarded("reading a board", [&] {
      Lease lease(*this);
      // Without a cursor the page starts before the first key at rank 0. With a cursor it
      // continues after the cursor's key and rank, so no count of the earlier rows is needed.
      return ReadPage(lease.db, board, after ? after->key : FirstKey(), after ? after->rank : 0, limit);
    });
  }

  Stored<BoardPage> Around(const BoardId& board, const std::string& playerKey, std::int64_t limit) override {
    return Guarded("reading a board", [&] {
      Lease lease(*this);
      // A read transaction, so the player's row, its rank and the rows on both sides all come from
      // one snapshot while verdicts keep moving rows.
      Transaction transaction(lease.db, false);
      BoardPage page;
      Statement mine(lease.db, (std::string("SELECT ") + kEntryColumns +
                                "WHERE e.start = ? AND e.period = ? AND e.period_key = ? AND e.player_key = ?")
                                   .c_str());
      // The key is mapped to its player first, because board rows are kept under the player a key
      // has joined.
      BindBoard(mine, board).Bind(4, PlayerOf(lease.db, playerKey));
      if (!mine.Step()) return page;
      const BoardRow row = ReadEntry(mine);
      const std::int64_t rank = RankOf(lease.db, board, KeyOf(row));
      Statement before(lease.db, (std::string("SELECT ") + kEntryColumns +
                                  "WHERE e.start = ? AND e.period = ? AND e.period_key = ? AND "
                                  "(e.minus_score, e.verified, e.run_id) < (?, ?, ?) "
                                  "ORDER BY e.minus_score DESC, e.verified DESC, e.run_id DESC LIMIT ?")
                                     .c_str());
      // Takes up to (limit - 1) / 2 rows ranked just above the player's row, nearest first by the
      // DESC order. With limit 10 that is 4 rows; if only 2 exist, following is 10 - 2 - 1 = 7, so
      // the page still fills from below.
      BindKey(BindBoard(before, board), 4, KeyOf(row)).Bind(7, (limit - 1) / 2);
      std::vector<BoardRow> earlier;
      while (before.Step()) earlier.push_back(ReadEntry(before));
      const std::int64_t following = limit - static_cast<std::int64_t>(earlier.size()) - 1;
      // The rows after the player's own are counted from the player's rank, just as a cursor page
      // would be.
      BoardPage rest = ReadPage(lease.db, board, KeyOf(row), rank, following);
      page = PageAround(std::move(earlier), row, rank, std::move(rest));
      transaction.Commit();
      return page;
    });
  }

  Stored<PlayerRecord> Player(const std::string& playerKey, std::int64_t now, std::int64_t latest) override {
    return Guarded("reading a player", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, false);
      PlayerRecord record;
      // Everything is read in one snapshot: the player a key stands under, all of its keys, its
      // name, its current standings and the latest runs of every key.
      record.player = PlayerOf(lease.db, playerKey);
      record.keys = KeysOf(lease.db, record.player);
      Statement name(lease.db, "SELECT name FROM players WHERE key = ?");
      if (name.Bind(1, record.player).Step()) record.name = name.Text(0);
      record.standings = Standings(lease.db, "e.player_key = ?", record.player, now);
      // A key in no join is a player of its own; the player's keys otherwise.
      Statement runs(lease.db, (std::string("SELECT ") + kRunColumns +
                                "WHERE r.player_key IN (SELECT ?1 UNION SELECT key FROM player_keys WHERE player = ?1) "
                                "ORDER BY r.submitted DESC, r.id DESC LIMIT ?2")
                                   .c_str());
      // ?1 appears twice but is bound once; ?2 is the limit. Runs from every joined key are listed
      // together, newest submission first, with ties broken by id.
      runs.Bind(1, record.player).Bind(2, latest);
      while (runs.Step()) record.latest.push_back(ReadRun(runs));
      transaction.Commit();
      return record;
    });
  }

  Stored<std::vector<Standing>> RunStandings(const std::string& id, std::int64_t now) override {
    return Guarded("reading a run's places", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, false);
      std::vector<Standing> standings = Standings(lease.db, "e.run_id = ?", id, now);
      transaction.Commit();
      return standings;
    });
  }

  // A run is taken by setting its lease, not by changing its status. A worker that dies leaves the
  // run queued, and once lease_until has passed another TakeJob picks it up again.
  Stored<std::optional<Job>> TakeJob(std::int64_t now, std::int64_t leaseSeconds) override {
    return Guarded("taking a run to verify", [&]() -> std::optional<Job> {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      // INDEXED BY: the fair index or a failure, never a sort of the queue.
      Statement pick(lease.db,
                     "SELECT id, replay, queue_tag FROM runs INDEXED BY runs_fair "
                     "WHERE status = 'queued' AND lease_until <= ? ORDER BY queue_tag, submitted, id LIMIT 1");
      if (!pick.Bind(1, now).Step()) return std::nullopt;
      Job job{pick.Text(0), pick.Text(1)};
      const std::int64_t tag = pick.Int(2);
      Statement leased(lease.db, "UPDATE runs SET lease_until = ? WHERE id = ?");
      leased.Bind(1, now + leaseSeconds).Bind(2, job.id).Run();
      // The clock only moves forward, to the tag of the run just taken. Place reads it as the
      // current time for new runs, and PurgeRejected drops senders whose finish it has reached.
      Statement clock(lease.db, "UPDATE queue_clock SET tag = max(tag, ?)");
      clock.Bind(1, tag).Run();
      transaction.Commit();
      return job;
    });
  }

  // Only a run that is still queued is updated. A verdict for a run already decided, or for an
  // unknown id, changes no row, ranks nothing and still returns Done.
  Stored<Done> FinishJob(const std::string& id, const JobResult& given) override {
    return Guarded("recording a verdict", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      JobResult result = given;
      // A verified run that kTwinQuery matches is turned into a rejection with reason code "copy"
      // before anything is written. The query is bound with the state hash, the run's own id, and
      // the fingerprint or NULL.
      if (result.verified) {
        Statement twin(lease.db, kTwinQuery);
        twin.Bind(1, result.stateHash).Bind(2, id);
        if (result.fingerprint) {
          twin.Bind(3, *result.fingerprint);
        } else {
          twin.BindNull(3);
        }
        if (twin.Step()) {
          result.verified = false;
          result.reasonCode = "copy";
          result.reason = CopyReason(twin.Text(0));
        }
      }
      Statement update(lease.db,
                       "UPDATE runs SET status = ?, score = ?, frames = ?, state_hash = ?, reason_code = ?, "
                       "reason = ?, verify_seconds = ?, verified = ?, lease_until = 0, start = ?, game_frames = ?, "
                       "fingerprint = ? WHERE id = ? AND status = 'queued' "
                       "RETURNING coalesce((SELECT player FROM player_keys WHERE key = runs.player_key), player_key), "
                       "submitted");
      update.Bind(1, std::string(result.verified ? "verified" : "rejected"));
      // Only a verified run gets a score, and its reason stays NULL. A rejected run keeps a NULL
      // score and carries its reason code and reason text instead.
      if (result.verified) {
        update.Bind(2, result.score);
        update.BindNull(5).BindNull(6);
      } else {
        update.BindNull(2);
        update.Bind(5, result.reasonCode).Bind(6, result.reason);
      }
      update.Bind(3, result.frames).Bind(4, result.stateHash).Bind(7, result.seconds);
      update.Bind(8, result.finished).Bind(9, result.start).Bind(10, result.gameFrames).Bind(12, id);
      // The fingerprint is stored only on verified runs, matching the partial index
      // runs_fingerprint, which covers only verified rows.
      if (result.verified && result.fingerprint) {
        update.Bind(11, *result.fingerprint);
      } else {
        update.BindNull(11);
      }
      // The RETURNING row gives the player the run's key stands under and the run's submission
      // time, which together decide the boards it ranks on. No row means the update matched
      // nothing.
      const bool updated = update.Step();
      const std::string player = updated ? update.Text(0) : std::string();
      const std::int64_t submitted = updated ? update.Int(1) : 0;
      // Finishes the statement after its one row was read.
      update.Run();
      if (updated && result.verified) {
        Rank(lease.db, RankedRun{id, player, result.score, result.finished, result.gameFrames, result.start,
                                 submitted});
      }
      transaction.Commit();
      return Done{};
    });
  }

  Stored<NameOutcome> ClaimName(const NameClaim& claim) override {
    return Guarded("claiming a name", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      // The number is the signing key's; the name is its player's.
      Statement last(lease.db, "SELECT number FROM name_numbers WHERE player_key = ?");
      // The claim's number must be greater than the last number recorded for the signing key. For
      // example, with 7 recorded, a claim numbered 7 is stale and one numbered 8 goes on.
      if (last.Bind(1, claim.playerKey).Step() && last.Int(0) >= claim.number) return NameOutcome::kStale;
      const std::string player = PlayerOf(lease.db, claim.playerKey);
      // Every skeleton must be unused by other players, both as the main skeleton in players and
      // as a mark. The claimant's own rows are excluded, so it can move to a name that looks like
      // its current one.
      for (const std::string& skeleton : claim.skeletons) {
        Statement taken(lease.db,
                        "SELECT 1 FROM players WHERE skeleton = ?1 AND key <> ?2 "
                        "UNION ALL SELECT 1 FROM name_marks WHERE skeleton = ?1 AND player_key <> ?2");
        if (taken.Bind(1, skeleton).Bind(2, player).Step()) return NameOutcome::kTaken;
      }
      Statement upsert(lease.db,
                       "INSERT INTO players (key, name, skeleton) VALUES (?, ?, ?) "
                       "ON CONFLICT (key) DO UPDATE SET name = excluded.name, skeleton = excluded.skeleton");
      // front() becomes the one skeleton the players row keeps, so the claim needs at least one
      // skeleton.
      upsert.Bind(1, player).Bind(2, claim.name).Bind(3, claim.skeletons.front()).Run();
      // The old marks are dropped before the new ones are inserted, so the skeletons of a former
      // name become free for other players.
      Statement forget(lease.db, "DELETE FROM name_marks WHERE player_key = ?");
      forget.Bind(1, player).Run();
      for (const std::string& skeleton : claim.skeletons) {
        Statement mark(lease.db, "INSERT INTO name_marks (skeleton, player_key) VALUES (?, ?)");
        mark.Bind(1, skeleton).Bind(2, player).Run();
      }
      Statement number(lease.db,
                       "INSERT INTO name_numbers (player_key, number) VALUES (?, ?) "
                       "ON CONFLICT (player_key) DO UPDATE SET number = excluded.number");
      // The number is recorded under the signing key, not under the player, so each key of a
      // player counts its own claims.
      number.Bind(1, claim.playerKey).Bind(2, claim.number).Run();
      transaction.Commit();
      return NameOutcome::kClaimed;
    });
  }

  Stored<JoinOutcome> Join(const JoinClaim& claim) override {
    return Guarded("joining two keys", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      Statement last(lease.db, "SELECT number FROM join_numbers WHERE player_key = ?");
      // The same rule as for names: the offering key's number must exceed its last recorded join
      // number.
      if (last.Bind(1, claim.offeringKey).Step() && last.Int(0) >= claim.number) return JoinOutcome::kStale;
      const std::string stays = PlayerOf(lease.db, claim.offeringKey);
      const std::string goes = PlayerOf(lease.db, claim.joiningKey);
      // kSame covers both keys already standing under one player, and also a key offered for
      // joining itself.
      if (stays == goes) return JoinOutcome::kSame;
      // KeysOf always includes the player's own key, so two unjoined keys count 2, and the
      // combined total must not exceed kMaxPlayerKeys.
      if (KeysOf(lease.db, stays).size() + KeysOf(lease.db, goes).size() > kMaxPlayerKeys) {
        return JoinOutcome::kTooMany;
      }
      // The name: the staying player's if it has one, else the other's moves over.
      Statement named(lease.db, "SELECT 1 FROM players WHERE key = ?");
      const bool staysNamed = named.Bind(1, stays).Step();
      const char* const nameMoves[] = {"UPDATE players SET key = ?1 WHERE key = ?2",
                                       "UPDATE name_marks SET player_key = ?1 WHERE player_key = ?2"};
      const char* const nameFreed[] = {"DELETE FROM players WHERE key = ?2",
                                       "DELETE FROM name_marks WHERE player_key = ?2"};
      // Every key of the joining player, its own first, now stands under the staying one.
      const char* const keysMove[] = {
          "INSERT INTO player_keys (key, player) VALUES (?1, ?1) ON CONFLICT (key) DO NOTHING",
          "UPDATE player_keys SET player = ?1 WHERE player = ?2",
          "INSERT INTO player_keys (key, player) VALUES (?2, ?1) ON CONFLICT (key) DO UPDATE SET player = ?1"};
      // If the staying player has a name, the leaving player's name and marks are deleted;
      // otherwise they move to the staying key. In every statement here ?1 is the staying player
      // and ?2 is the leaving one.
      for (const char* sql : staysNamed ? nameFreed : nameMoves) Statement(lease.db, sql).Bind(1, stays).Bind(2, goes).Run();
      // Traced with staying S, leaving G, and a key H already joined to G: S gets a row naming
      // itself, H is re-pointed to S, then G gets a row naming S. After this S, G and H all
      // resolve to S in a single lookup.
      for (const char* sql : keysMove) Statement(lease.db, sql).Bind(1, stays).Bind(2, goes).Run();
      // Each board keeps the better of the two rows, by the ranking's own rule.
      Statement rows(lease.db,
                     "DELETE FROM board_entries WHERE player_key = ? RETURNING start, period, period_key, run_id, "
                     "minus_score, verified, frames, run_start");
      rows.Bind(1, goes);
      std::vector<std::pair<BoardId, RankedRun>> moved;
      // Each of the leaving player's board rows is deleted and carried over with its own run,
      // score, verified time, frames and start. submitted is left at 0 because the board comes
      // from the row itself, not from BoardsOf.
      while (rows.Step()) {
        moved.push_back({BoardId{static_cast<int>(rows.Int(0)), static_cast<Period>(rows.Int(1)), rows.Int(2)},
                         RankedRun{rows.Text(3), stays, static_cast<int>(-rows.Int(4)), rows.Int(5), rows.Int(6),
                                   rows.MaybeInt(7), 0}});
      }
      Statement upsert(lease.db, kRankingUpsert);
      // One upsert statement is reused for every moved row, with kRankingUpsert deciding on each
      // board whether the moved run or the staying player's row remains.
      for (const auto& [board, run] : moved) RankOn(upsert, board, run);
      Statement number(lease.db,
                       "INSERT INTO join_numbers (player_key, number) VALUES (?, ?) "
                       "ON CONFLICT (player_key) DO UPDATE SET number = excluded.number");
      number.Bind(1, claim.offeringKey).Bind(2, claim.number).Run();
      transaction.Commit();
      return JoinOutcome::kJoined;
    });
  }

  Stored<std::int64_t> PurgeRejected(std::int64_t before) override {
    return Guarded("purging rejected runs", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      // Only rejected runs verified before `before` are deleted; queued and verified runs are
      // never purged here.
      Statement purge(lease.db,
                      "DELETE FROM runs WHERE status = 'rejected' AND verified < ? RETURNING player_key, bytes");
      purge.Bind(1, before);
      // The freed bytes are summed per key, then taken off key_bytes, so each key's quota frees up
      // with one update per key.
      std::map<std::string, std::int64_t> freed;
      std::int64_t purged = 0;
      while (purge.Step()) {
        freed[purge.Text(0)] += purge.Int(1);
        ++purged;
      }
      Statement uncount(lease.db, "UPDATE key_bytes SET bytes = bytes - ? WHERE player_key = ?");
      for (const auto& [key, bytes] : freed) {
        uncount.Reset();
        uncount.Bind(1, bytes).Bind(2, key).Run();
      }
      // Senders whose finish the queue clock has reached are dropped. Place reads a sender with no
      // row as finish 0.
      Exec(lease.db, "DELETE FROM queue_senders WHERE finish <= (SELECT tag FROM queue_clock)",
           "forgetting senders");
      transaction.Commit();
      return purged;
    });
  }

  Stored<std::int64_t> PurgeEndedBoards(std::int64_t now) override {
    return Guarded("purging ended boards", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      Statement entries(lease.db, kPurgeEndedEntries);
      Statement bands(lease.db, kPurgeEndedBands);
      std::int64_t purged = 0;
      // Every start is paired with every timed period, and the all-time boards are skipped. Both
      // statements are bound with the period key current at `now`.
      for (int start : BoardStarts()) {
        for (Period period : kPeriods) {
          if (period == Period::kAll) continue;
          for (Statement* purge : {&entries, &bands}) {
            purge->Reset();
            purge->Bind(1, start).Bind(2, static_cast<int>(period)).Bind(3, PeriodKey(period, now)).Run();
            // sqlite3_changes counts only the rows deleted by the entries statement, so band rows
            // removed afterwards are not added to the total.
            if (purge == &entries) purged += sqlite3_changes(lease.db);
          }
        }
      }
      transaction.Commit();
      return purged;
    });
  }

  Stored<Done> Healthy() override {
    return Guarded("checking the store", [&] {
      // A file deleted or replaced under the board would take runs that no
      // restart finds again; SQLite itself goes on writing to the old one.
      if (opened_.second != 0) {
        struct stat file{};
        if (stat(path_.c_str(), &file) != 0 || std::pair{file.st_dev, file.st_ino} != opened_) {
          throw std::runtime_error("'" + path_ + "' is no longer the file the board opened");
        }
        if (access(path_.c_str(), W_OK) != 0) throw std::runtime_error("'" + path_ + "' cannot be written");
      }
      // A write can begin. Another writer holding the file is a store at
      // work, not one gone wrong: asked without waiting, busy is healthy.
      Lease lease(*this);
      // A timeout of 0 makes the probe answer at once. It is restored afterwards, because the
      // connection goes back to the pool for other calls.
      sqlite3_busy_timeout(lease.db, 0);
      const int begun = sqlite3_exec(lease.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      // Read before ROLLBACK, which could replace the connection's error message.
      const std::string cause = sqlite3_errmsg(lease.db);
      if (begun == SQLITE_OK) sqlite3_exec(lease.db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_busy_timeout(lease.db, kBusyMilliseconds);
      if (begun != SQLITE_OK && begun != SQLITE_BUSY) throw std::runtime_error("beginning a write: " + cause);
      return Done{};
    });
  }

  Stored<std::int64_t> QueueDepth() override {
    return Guarded("counting the queue", [&] {
      Lease lease(*this);
      Statement depth(lease.db, "SELECT count(*) FROM runs WHERE status = 'queued'");
      return depth.Step() ? depth.Int(0) : std::int64_t{0};
    });
  }

  Stored<Metrics> ReadMetrics() override {
    return Guarded("reading the metrics", [&] {
      Lease lease(*this);
      Metrics metrics;
      Statement counts(lease.db,
                       "SELECT status, coalesce(reason_code, ''), count(*), coalesce(sum(verify_seconds), 0), "
                       "count(verify_seconds) FROM runs GROUP BY status, reason_code");
      while (counts.Step()) {
        const std::string status = counts.Text(0);
        const std::int64_t count = counts.Int(2);
        if (status == "queued") metrics.queued += count;
        if (status == "verified") metrics.verified += count;
        if (status == "rejected") metrics.rejectedByReason[counts.Text(1)] += count;
        metrics.verifySeconds += counts.Real(3);
        metrics.verifyCount += counts.Int(4);
      }
      return metrics;
    });
  }

  Stored<Done> Rebuild() override {
    return Guarded("rebuilding the boards", [&] {
      Lease lease(*this);
      Transaction transaction(lease.db, true);
      // The boards are emptied and refilled inside one write transaction, so readers keep seeing
      // the old boards until the commit.
      RebuildWith(lease.db);
      transaction.Commit();
      return Done{};
    });
  }

 private:
  // A connection borrowed for one call: at most capacity_ are out at once,
  // and a caller past that waits for one to come back.
  // An open connection and the statements it keeps prepared. Closed once
  // its last statement is finalized (close_v2), whichever comes first.
  struct Connection {
    explicit Connection(sqlite3* db) : handle(db) {}
    ~Connection() { sqlite3_close_v2(handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* handle;
    KeptStatements kept;
  };

  // Borrow runs in the member initializer, and db is built from the connection after it. This
  // relies on the members being declared in the order store, connection, db.
  struct Lease {
    explicit Lease(SqliteStore& owner)
        : store(owner), connection(owner.Borrow()), db(connection->handle, &connection->kept) {}
    ~Lease() { store.Return(std::move(connection)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqliteStore& store;
    std::unique_ptr<Connection> connection;
    Db db;
  };

  // Waits while every connection is lent out and the pool is at capacity. An idle connection is
  // reused; otherwise open_ is raised under the lock and the file is opened outside it, so a slow
  // open does not block other callers.
  std::unique_ptr<Connection> Borrow() {
    {
      std::unique_lock lock(mutex_);
      returned_.wait(lock, [&] { return !idle_.empty() || open_ < capacity_; });
      if (!idle_.empty()) {
        std::unique_ptr<Connection> connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
      }
      ++open_;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string cause = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      // Return(nullptr) gives back the slot counted above and wakes a waiter, so a failed open
      // does not shrink the pool.
      Return(nullptr);
      throw std::runtime_error("opening '" + path_ + "': " + cause);
    }
    // The busy timeout, synchronous level and cache size are set on each new connection, since
    // SQLite keeps them per connection. WAL mode, set in MigrateWith, is kept in the file itself.
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    // The boards' indexes and counts a crowd reads stay in memory rather
    // than being read again from the file on every page: 8 MiB a connection.
    sqlite3_exec(db, "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
    return std::make_unique<Connection>(db);
  }

  // A null connection stands for a slot whose open failed, so the count is lowered instead of a
  // connection being kept. Either way one waiter is woken.
  void Return(std::unique_ptr<Connection> connection) {
    {
      std::lock_guard lock(mutex_);
      if (connection != nullptr) {
        idle_.push_back(std::move(connection));
      } else {
        --open_;
      }
    }
    returned_.notify_one();
  }

  // The version is read inside the write lock, so boards starting at once on
  // one file migrate one after another and none repeats a step.
  // A file already at this version is not written to, so that a board on a
  // read-only file still starts, serves what it has and answers 503 to the rest.
  void MigrateWith(Db db) {
    const auto steps = Migrations();
    const auto count = static_cast<std::int64_t>(steps.size());
    // The version is first read outside any transaction, so a file that is already current is
    // never written to.
    if (Version(db) == count) return;
    // SQLite does not change journal_mode to WAL inside a transaction, so it is set before BEGIN;
    // a new file therefore becomes WAL before its first table exists.
    Exec(db, "PRAGMA journal_mode = WAL", "choosing the WAL journal");
    Transaction transaction(db, true);
    std::int64_t at = Version(db);
    if (at > count) {
      throw std::runtime_error("the database is of schema version " + std::to_string(at) +
                               ", newer than this board's " + std::to_string(count));
    }
    bool rebuild = false;
    for (; at < count; ++at) {
      // Step `at` moves the file from version at to at + 1. For example, a file at version 6 runs
      // entries 6 and 7 and is then recorded as 8, the count of entries.
      Exec(db, steps[static_cast<std::size_t>(at)].sqlite,
           ("migrating the database to version " + std::to_string(at + 1)).c_str());
      rebuild = rebuild || steps[static_cast<std::size_t>(at)].rebuildsBoards;
    }
    // The rebuild runs at most once, after all the steps, if any of them asked for it. It sees the
    // tables those steps made, in the same transaction, so boards and schema commit together.
    if (rebuild) RebuildWith(db);
    Exec(db, ("PRAGMA user_version = " + std::to_string(count)).c_str(), "recording the schema version");
    transaction.Commit();
  }

  // user_version is 0 on a new file, so every step runs.
  static std::int64_t Version(Db db) {
    Statement version(db, "PRAGMA user_version");
    return version.Step() ? version.Int(0) : 0;
  }

  // The run's place in the fair queue, its senders charged for it.
  static QueuePlace Place(Db db, const NewRun& run) {
    const std::string key = KeySender(run.playerKey);
    const std::string address = AddressSender(run.address);
    Statement clock(db, "SELECT tag FROM queue_clock");
    const std::int64_t now = clock.Step() ? clock.Int(0) : 0;
    Statement finish(db, "SELECT finish FROM queue_senders WHERE sender = ?");
    // A sender with no row counts as finish 0. The statement is reset before the address lookup so
    // it can be bound again.
    const std::int64_t keyFinish = finish.Bind(1, key).Step() ? finish.Int(0) : 0;
    finish.Reset();
    const std::int64_t addressFinish = finish.Bind(1, address).Step() ? finish.Int(0) : 0;
    const QueuePlace place = PlaceInQueue(now, keyFinish, addressFinish, run.frames);
    Statement charge(db,
                     "INSERT INTO queue_senders (sender, finish) VALUES (?, ?) "
                     "ON CONFLICT (sender) DO UPDATE SET finish = excluded.finish");
    // Both senders are charged the same finish, the one PlaceInQueue returned for this run.
    for (const std::string& sender : {key, address}) {
      charge.Reset();
      charge.Bind(1, sender).Bind(2, place.finish).Run();
    }
    return place;
  }

  // The run on `board`, where it ranks before the player's row.
  static void RankOn(Statement& upsert, const BoardId& board, const RankedRun& run) {
    upsert.Reset();
    BindBoard(upsert, board).Bind(4, run.playerKey).Bind(5, run.id);
    upsert.Bind(6, -static_cast<std::int64_t>(run.score)).Bind(7, run.verified).Bind(8, run.frames);
    upsert.Bind(9, run.start).Run();
  }

  // The run on every board it belongs to; `playerKey` is its player's, not its own key.
  static void Rank(Db db, const RankedRun& run) {
    Statement upsert(db, kRankingUpsert);
    // BoardsOf picks the boards from the run's start and submission time, and one upsert statement
    // is reset and reused across all of them.
    for (const BoardId& board : BoardsOf(run.start, run.submitted)) RankOn(upsert, board, run);
  }

  // The key `key`'s player stands under: the one it joined, or itself.
  static std::string PlayerOf(Db db, const std::string& key) {
    Statement query(db, "SELECT player FROM player_keys WHERE key = ?");
    // A single lookup is enough, because Join re-points every key of a joining player directly to
    // the staying one.
    return query.Bind(1, key).Step() ? query.Text(0) : key;
  }

  // The keys of the player standing under `player`, in order.
  static std::vector<std::string> KeysOf(Db db, const std::string& player) {
    // The player itself is always in the list, even without a player_keys row. UNION drops the
    // duplicate when the player also has a row naming itself, and ORDER BY 1 sorts the keys.
    Statement query(db, "SELECT ?1 UNION SELECT key FROM player_keys WHERE player = ?1 ORDER BY 1");
    query.Bind(1, player);
    std::vector<std::string> keys;
    while (query.Step()) keys.push_back(query.Text(0));
    return keys;
  }

  static void RebuildWith(Db db) {
    // Runs inside the caller's transaction. Both tables are emptied first, so the band counts
    // start from zero as the board_entries triggers refill them.
    Exec(db, "DELETE FROM board_entries", "emptying the boards");
    Exec(db, "DELETE FROM board_bands", "emptying the boards' counts");
    Statement runs(db,
                   "SELECT r.id, coalesce(k.player, r.player_key), r.score, r.verified, "
                   "coalesce(r.game_frames, r.frames), r.start, r.submitted "
                   "FROM runs r LEFT JOIN player_keys k ON k.key = r.player_key WHERE r.status = 'verified'");
    while (runs.Step()) {
      Rank(db, RankedRun{runs.Text(0), runs.Text(1), static_cast<int>(runs.Int(2)), runs.Int(3), runs.Int(4),
                         runs.MaybeInt(5), runs.Int(6)});
    }
  }

  // Ranks count from after `rank`, the rank of the row keyed `after`.
  static BoardPage ReadPage(Db db, const BoardId& board, const RankKey& after, std::int64_t rank,
                            std::int64_t limit) {
    Statement query(db, (std::string("SELECT ") + kEntryColumns +
                         "WHERE e.start = ? AND e.period = ? AND e.period_key = ? AND "
                         "(e.minus_score, e.verified, e.run_id) > (?, ?, ?) "
                         "ORDER BY e.minus_score, e.verified, e.run_id LIMIT ?")
                            .c_str());
    // One row more than asked says whether a next page exists.
    BindKey(BindBoard(query, board), 4, after).Bind(7, limit + 1);
    std::vector<BoardRow> rows;
    while (query.Step()) rows.push_back(ReadEntry(query));
    // The limit + 1 rows and the starting rank go to PageAfter together with the `after` key.
    return PageAfter(std::move(rows), after, rank, limit);
  }

  static std::int64_t RankOf(Db db, const BoardId& board, const RankKey& key) {
    Statement count(db, kRankQuery);
    // The key's negated score picks its band. kRankQuery is bound with the board twice, the band,
    // that band's lowest value and the full key.
    const std::int64_t band = BandOf(-static_cast<std::int64_t>(key.score));
    BindBoard(count, board).Bind(4, band);
    count.Bind(5, board.start).Bind(6, static_cast<int>(board.period)).Bind(7, board.periodKey);
    BindKey(count.Bind(8, BandLow(band)), 9, key);
    return count.Step() ? count.Int(0) : 0;
  }

  // The rows `where` picks on the boards current at `now`, each with its rank.
  static std::vector<Standing> Standings(Db db, const char* where, const std::string& value,
                                         std::int64_t now) {
    std::vector<Standing> standings;
    Statement query(db, (std::string("SELECT e.start, e.period, e.period_key, ") + kEntryColumns + "WHERE " +
                         where + " ORDER BY e.start, e.period")
                            .c_str());
    query.Bind(1, value);
    while (query.Step()) {
      const BoardId board{static_cast<int>(query.Int(0)), static_cast<Period>(query.Int(1)), query.Int(2)};
      // Rows whose period key is not the one current at `now` are skipped, so ended periods that
      // have not yet been purged do not show.
      if (board.periodKey != PeriodKey(board.period, now)) continue;
      Standing standing{board, {}};
      standing.row.id = query.Text(3);
      standing.row.playerKey = query.Text(4);
      standing.row.name = query.MaybeText(5);
      standing.row.score = static_cast<int>(query.Int(6));
      standing.row.frames = query.Int(7);
      standing.row.start = query.MaybeInt(8);
      standing.row.verified = query.Int(9);
      standings.push_back(std::move(standing));
    }
    // Ranks are counted only after the query loop, one kRankQuery for each kept standing.
    for (Standing& standing : standings) standing.row.rank = RankOf(db, standing.board, KeyOf(standing.row));
    return standings;
  }

  std::string path_;
  int capacity_;
  std::pair<dev_t, ino_t> opened_{0, 0};  // the file's identity once migrated; 0s: in memory
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  // Connections opened and not yet closed, whether idle or lent out; Borrow never lets this exceed
  // capacity_.
  int open_ = 0;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections, std::string& error) {
  // A connection count below 1 becomes 1, so Borrow always has a slot. On a failed migration the
  // result is null and `error` says why.
  auto store = std::make_unique<SqliteStore>(path, std::max(connections, 1));
  if (!store->Migrate(error)) return nullptr;
  return store;
}
