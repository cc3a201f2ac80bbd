// The store on one machine: an SQLite file in WAL mode, so readers never wait
// for the writer; every change in an IMMEDIATE transaction, so writers queue
// on the busy timeout instead of failing; one connection per process behind a
// mutex, the one writer. Every value goes through a bound parameter.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "board/store.h"

namespace {

// Each entry moves the schema one version up; user_version says how far a
// file has come. Never edit an entry: add the next one.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE runs (
  id TEXT PRIMARY KEY,
  player_key TEXT NOT NULL,
  seed INTEGER NOT NULL,
  inputs_hash TEXT NOT NULL,
  frames INTEGER NOT NULL,
  replay BLOB NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'verified', 'rejected')),
  score INTEGER,
  state_hash TEXT,
  reason_code TEXT,
  reason TEXT,
  verify_seconds REAL,
  submitted INTEGER NOT NULL,
  verified INTEGER,
  lease_until INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX runs_inputs ON runs (inputs_hash) WHERE status <> 'rejected';
CREATE UNIQUE INDEX runs_seed_state ON runs (seed, state_hash) WHERE status = 'verified';
CREATE INDEX runs_queue ON runs (status, submitted);
CREATE INDEX runs_board ON runs (status, player_key, score);
CREATE TABLE players (
  key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  skeleton TEXT NOT NULL UNIQUE
);
)sql",
    // The board reads every verified run on each request; an index holding
    // all it reads spares it the rows, replays and all.
    R"sql(
DROP INDEX runs_board;
CREATE INDEX runs_board ON runs (status, player_key, score DESC, verified, id, frames);
)sql",
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int at, const std::string& text) {
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int at, std::int64_t value) {
    sqlite3_bind_int64(statement_, at, value);
    return *this;
  }
  Statement& Bind(int at, double value) {
    sqlite3_bind_double(statement_, at, value);
    return *this;
  }
  Statement& BindNull(int at) {
    sqlite3_bind_null(statement_, at);
    return *this;
  }
  // True while a row is there to read.
  bool Step() { return ok_ && sqlite3_step(statement_) == SQLITE_ROW; }
  // Runs to the end; true when it finished cleanly.
  bool Run() {
    if (!ok_) return false;
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW) result = sqlite3_step(statement_);
    return result == SQLITE_DONE;
  }
  std::int64_t Int(int column) { return sqlite3_column_int64(statement_, column); }
  double Real(int column) { return sqlite3_column_double(statement_, column); }
  bool IsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::string Text(int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::optional<std::string> MaybeText(int column) {
    if (IsNull(column)) return std::nullopt;
    return Text(column);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  bool ok_ = false;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {
    struct stat file{};
    if (stat(path_.c_str(), &file) == 0) opened_ = {file.st_dev, file.st_ino};
  }
  ~SqliteStore() override { sqlite3_close(db_); }

  bool Migrate(std::string& error) {
    Exec("PRAGMA journal_mode = WAL");
    Exec("PRAGMA synchronous = NORMAL");
    Exec("PRAGMA foreign_keys = ON");
    // The version is read inside the write lock, so boards starting at once on
    // one file migrate one after another and none repeats a step.
    constexpr auto count = static_cast<std::int64_t>(std::size(kMigrations));
    for (;;) {
      if (!Exec("BEGIN IMMEDIATE")) {
        error = std::string("locking the database to migrate it: ") + sqlite3_errmsg(db_);
        return false;
      }
      std::int64_t at = 0;
      {
        Statement version(db_, "PRAGMA user_version");
        if (version.Step()) at = version.Int(0);
      }
      if (at > count) {
        Exec("ROLLBACK");
        error = "the database is of schema version " + std::to_string(at) + ", newer than this board's " +
                std::to_string(count);
        return false;
      }
      if (at == count) {
        if (Exec("COMMIT")) return true;
        error = std::string("ending the migration: ") + sqlite3_errmsg(db_);
        return false;
      }
      const std::string sql =
          std::string(kMigrations[at]) + "PRAGMA user_version = " + std::to_string(at + 1) + ";COMMIT;";
      if (!Exec(sql.c_str())) {
        error = std::string("migrating the database to version ") + std::to_string(at + 1) + ": " +
                sqlite3_errmsg(db_);
        Exec("ROLLBACK");
        return false;
      }
    }
  }

  SubmitResult Submit(const NewRun& run, std::int64_t maxQueued) override {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    SubmitResult result;
    {
      Statement known(db_, "SELECT status FROM runs WHERE id = ?");
      if (known.Bind(1, run.id).Step()) {
        result.outcome = SubmitOutcome::kKnown;
        result.status = known.Text(0);
        return result;
      }
    }
    {
      Statement copy(db_, "SELECT id FROM runs WHERE inputs_hash = ? AND status <> 'rejected'");
      if (copy.Bind(1, run.inputsHash).Step()) {
        result.outcome = SubmitOutcome::kCopy;
        result.copyOf = copy.Text(0);
        return result;
      }
    }
    {
      Statement depth(db_, "SELECT count(*) FROM runs WHERE status = 'queued'");
      if (depth.Step() && depth.Int(0) >= maxQueued) {
        result.outcome = SubmitOutcome::kQueueFull;
        return result;
      }
    }
    Statement insert(db_,
                     "INSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, submitted) "
                     "VALUES (?, ?, ?, ?, ?, ?, 'queued', ?)");
    insert.Bind(1, run.id).Bind(2, run.playerKey).Bind(3, static_cast<std::int64_t>(run.seed));
    insert.Bind(4, run.inputsHash).Bind(5, run.frames).Bind(6, run.replay).Bind(7, run.submitted);
    if (insert.Run()) transaction.Commit();
    result.outcome = SubmitOutcome::kQueued;
    result.status = "queued";
    return result;
  }

  std::optional<RunRecord> Run(const std::string& id) override {
    std::lock_guard lock(mutex_);
    Statement query(db_,
                    "SELECT r.id, r.player_key, p.name, r.status, r.score, r.frames, r.reason, r.submitted, "
                    "r.verified FROM runs r LEFT JOIN players p ON p.key = r.player_key WHERE r.id = ?");
    if (!query.Bind(1, id).Step()) return std::nullopt;
    RunRecord record;
    record.id = query.Text(0);
    record.playerKey = query.Text(1);
    record.name = query.MaybeText(2);
    record.status = query.Text(3);
    if (!query.IsNull(4)) record.score = static_cast<int>(query.Int(4));
    record.frames = query.Int(5);
    record.reason = query.MaybeText(6);
    record.submitted = query.Int(7);
    if (!query.IsNull(8)) record.verified = query.Int(8);
    return record;
  }

  std::optional<std::string> Replay(const std::string& id) override {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT replay FROM runs WHERE id = ?");
    if (!query.Bind(1, id).Step()) return std::nullopt;
    return query.Text(0);
  }

  std::vector<BoardRow> Board(std::int64_t offset, std::int64_t limit) override {
    std::lock_guard lock(mutex_);
    Statement query(db_,
                    "SELECT b.id, b.player_key, p.name, b.score, b.frames FROM ("
                    "  SELECT id, player_key, score, frames, verified, row_number() OVER ("
                    "    PARTITION BY player_key ORDER BY score DESC, verified, id) AS nth"
                    "  FROM runs WHERE status = 'verified') b"
                    " LEFT JOIN players p ON p.key = b.player_key WHERE b.nth = 1"
                    " ORDER BY b.score DESC, b.verified, b.id LIMIT ? OFFSET ?");
    query.Bind(1, limit).Bind(2, offset);
    std::vector<BoardRow> rows;
    while (query.Step()) {
      BoardRow row;
      row.rank = offset + static_cast<std::int64_t>(rows.size()) + 1;
      row.id = query.Text(0);
      row.playerKey = query.Text(1);
      row.name = query.MaybeText(2);
      row.score = static_cast<int>(query.Int(3));
      row.frames = query.Int(4);
      rows.push_back(std::move(row));
    }
    return rows;
  }

  std::optional<Job> TakeJob(std::int64_t now, std::int64_t leaseSeconds) override {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    Statement pick(db_,
                   "SELECT id, replay FROM runs WHERE status = 'queued' AND lease_until <= ? "
                   "ORDER BY submitted, id LIMIT 1");
    if (!pick.Bind(1, now).Step()) return std::nullopt;
    Job job{pick.Text(0), pick.Text(1)};
    Statement lease(db_, "UPDATE runs SET lease_until = ? WHERE id = ?");
    if (!lease.Bind(1, now + leaseSeconds).Bind(2, job.id).Run()) return std::nullopt;
    transaction.Commit();
    return job;
  }

  void FinishJob(const std::string& id, const JobResult& given) override {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    JobResult result = given;
    if (result.verified) {
      Statement twin(db_,
                     "SELECT id FROM runs WHERE status = 'verified' AND state_hash = ? AND id <> ? AND "
                     "seed = (SELECT seed FROM runs WHERE id = ?)");
      if (twin.Bind(1, result.stateHash).Bind(2, id).Bind(3, id).Step()) {
        result.verified = false;
        result.reasonCode = "copy";
        result.reason = "a copy: run " + twin.Text(0) + " has the same seed and final state";
      }
    }
    Statement update(db_,
                     "UPDATE runs SET status = ?, score = ?, frames = ?, state_hash = ?, reason_code = ?, "
                     "reason = ?, verify_seconds = ?, verified = ?, lease_until = 0 "
                     "WHERE id = ? AND status = 'queued'");
    update.Bind(1, std::string(result.verified ? "verified" : "rejected"));
    if (result.verified) {
      update.Bind(2, static_cast<std::int64_t>(result.score));
      update.BindNull(5).BindNull(6);
    } else {
      update.BindNull(2);
      update.Bind(5, result.reasonCode).Bind(6, result.reason);
    }
    update.Bind(3, result.frames).Bind(4, result.stateHash).Bind(7, result.seconds);
    update.Bind(8, result.finished).Bind(9, id);
    if (update.Run()) transaction.Commit();
  }

  NameOutcome ClaimName(const NameClaim& claim) override {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    Statement last(db_, "SELECT number FROM name_numbers WHERE player_key = ?");
    if (last.Bind(1, claim.playerKey).Step() && last.Int(0) >= claim.number) return NameOutcome::kStale;
    for (const std::string& skeleton : claim.skeletons) {
      Statement taken(db_,
                      "SELECT 1 FROM players WHERE skeleton = ?1 AND key <> ?2 "
                      "UNION ALL SELECT 1 FROM name_marks WHERE skeleton = ?1 AND player_key <> ?2");
      if (taken.Bind(1, skeleton).Bind(2, claim.playerKey).Step()) return NameOutcome::kTaken;
    }
    Statement upsert(db_,
                     "INSERT INTO players (key, name, skeleton) VALUES (?, ?, ?) "
                     "ON CONFLICT (key) DO UPDATE SET name = excluded.name, skeleton = excluded.skeleton");
    if (!upsert.Bind(1, claim.playerKey).Bind(2, claim.name).Bind(3, claim.skeletons.front()).Run()) {
      return NameOutcome::kTaken;
    }
    Statement forget(db_, "DELETE FROM name_marks WHERE player_key = ?");
    if (!forget.Bind(1, claim.playerKey).Run()) return NameOutcome::kTaken;
    for (const std::string& skeleton : claim.skeletons) {
      Statement mark(db_, "INSERT INTO name_marks (skeleton, player_key) VALUES (?, ?)");
      if (!mark.Bind(1, skeleton).Bind(2, claim.playerKey).Run()) return NameOutcome::kTaken;
    }
    Statement number(db_,
                     "INSERT INTO name_numbers (player_key, number) VALUES (?, ?) "
                     "ON CONFLICT (player_key) DO UPDATE SET number = excluded.number");
    if (!number.Bind(1, claim.playerKey).Bind(2, claim.number).Run()) return NameOutcome::kTaken;
    transaction.Commit();
    return NameOutcome::kClaimed;
  }

  // The tables a name claim keeps beside `players`: every skeleton of each
  // key's name (the players row holds only the first), and the number of the
  // last statement taken for each key. Made here, apart from the runs'
  // migrations, as they hold nothing a run needs.
  bool EnsureNameTables(std::string& error) {
    if (Exec("CREATE TABLE IF NOT EXISTS name_marks (skeleton TEXT PRIMARY KEY, player_key TEXT NOT NULL);"
             "CREATE INDEX IF NOT EXISTS name_marks_key ON name_marks (player_key);"
             "CREATE TABLE IF NOT EXISTS name_numbers (player_key TEXT PRIMARY KEY, number INTEGER NOT NULL);")) {
      return true;
    }
    error = std::string("making the name tables: ") + sqlite3_errmsg(db_);
    return false;
  }

  std::optional<std::int64_t> PurgeRejected(std::int64_t before) override {
    std::lock_guard lock(mutex_);
    Statement purge(db_, "DELETE FROM runs WHERE status = 'rejected' AND verified < ?");
    if (!purge.Bind(1, before).Run()) return std::nullopt;
    return sqlite3_changes(db_);
  }

  bool Healthy() override {
    std::lock_guard lock(mutex_);
    // A file deleted or replaced under the board would take runs that no
    // restart finds again; SQLite itself goes on writing to the old one.
    if (opened_.second != 0) {
      struct stat file{};
      if (stat(path_.c_str(), &file) != 0 || std::pair{file.st_dev, file.st_ino} != opened_ ||
          access(path_.c_str(), W_OK) != 0) {
        return false;
      }
    }
    if (!Exec("BEGIN IMMEDIATE")) return false;
    return Exec("ROLLBACK");
  }

  std::optional<std::int64_t> QueueDepth() override {
    std::lock_guard lock(mutex_);
    Statement depth(db_, "SELECT count(*) FROM runs WHERE status = 'queued'");
    if (!depth.Step()) return std::nullopt;
    return depth.Int(0);
  }

  Metrics ReadMetrics() override {
    std::lock_guard lock(mutex_);
    Metrics metrics;
    Statement counts(db_,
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
  }

 private:
  // BEGIN IMMEDIATE now, ROLLBACK unless committed.
  class Transaction {
   public:
    explicit Transaction(SqliteStore& store) : store_(store) { store_.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
      if (!done_) store_.Exec("ROLLBACK");
    }
    void Commit() { done_ = store_.Exec("COMMIT"); }

   private:
    SqliteStore& store_;
    bool done_ = false;
  };

  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  sqlite3* db_;
  std::string path_;
  std::pair<dev_t, ino_t> opened_{0, 0};  // the file's identity at open; 0s: in memory
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    error = "cannot open '" + path + "': " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  auto store = std::make_unique<SqliteStore>(db, path);
  if (!store->Migrate(error) || !store->EnsureNameTables(error)) return nullptr;
  return store;
}
