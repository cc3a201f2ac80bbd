// The store shared by many machines: PostgreSQL through libpqxx. Any number
// of `serve` and `work` processes use one database; what keeps them apart is
// the database itself: unique indexes for ids and copies, and a job taken
// with FOR UPDATE SKIP LOCKED and a lease in one statement, so no transaction
// stays open while a run is re-played and a worker that dies loses only its
// lease. Each thread borrows a connection of its own from a small pool; every
// statement is prepared on each connection, every value a parameter.
// libpqxx reports by exceptions: they stop at this file's edge.
#include <pqxx/pqxx>

#include <mutex>
#include <vector>

#include "board/store.h"

namespace {

// Each entry moves the schema one version up; schema_version says how far a
// database has come. Never edit an entry: add the next one.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE runs (
  id TEXT PRIMARY KEY,
  player_key TEXT NOT NULL,
  seed BIGINT NOT NULL,
  inputs_hash TEXT NOT NULL,
  frames BIGINT NOT NULL,
  replay BYTEA NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'verified', 'rejected')),
  score INTEGER,
  state_hash TEXT,
  reason_code TEXT,
  reason TEXT,
  verify_seconds DOUBLE PRECISION,
  submitted BIGINT NOT NULL,
  verified BIGINT,
  lease_until BIGINT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX runs_inputs ON runs (inputs_hash) WHERE status <> 'rejected';
CREATE UNIQUE INDEX runs_seed_state ON runs (seed, state_hash) WHERE status = 'verified';
CREATE INDEX runs_queue ON runs (submitted, id) WHERE status = 'queued';
CREATE INDEX runs_board ON runs (status, player_key, score);
CREATE TABLE players (
  key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  skeleton TEXT NOT NULL UNIQUE
);
)sql",
    // The board reads every verified run on each request; an index holding
    // all it reads lets it scan the index alone.
    R"sql(
DROP INDEX runs_board;
CREATE INDEX runs_board ON runs (player_key, score DESC, verified, id) INCLUDE (frames)
  WHERE status = 'verified';
)sql",
};

// Any key will do as long as every board uses the same: it makes
// processes starting at once migrate one after another.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7207340211)";

constexpr struct {
  const char* name;
  const char* sql;
} kStatements[] = {
    {"known", "SELECT status FROM runs WHERE id = $1"},
    {"copy", "SELECT id FROM runs WHERE inputs_hash = $1 AND status <> 'rejected'"},
    {"depth", "SELECT count(*) FROM runs WHERE status = 'queued'"},
    {"insert",
     "INSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, submitted) "
     "VALUES ($1, $2, $3, $4, $5, $6, 'queued', $7)"},
    {"run",
     "SELECT r.id, r.player_key, p.name, r.status, r.score, r.frames, r.reason, r.submitted, r.verified "
     "FROM runs r LEFT JOIN players p ON p.key = r.player_key WHERE r.id = $1"},
    {"replay", "SELECT replay FROM runs WHERE id = $1"},
    {"board",
     "SELECT b.id, b.player_key, p.name, b.score, b.frames FROM ("
     "  SELECT id, player_key, score, frames, verified, row_number() OVER ("
     "    PARTITION BY player_key ORDER BY score DESC, verified, id) AS nth"
     "  FROM runs WHERE status = 'verified') b"
     " LEFT JOIN players p ON p.key = b.player_key WHERE b.nth = 1"
     " ORDER BY b.score DESC, b.verified, b.id LIMIT $1 OFFSET $2"},
    // Taking and leasing are one statement: the row is locked only while it
    // runs, and runs other workers hold locked are passed over, not waited on.
    {"take",
     "UPDATE runs SET lease_until = $1 + $2 WHERE id = ("
     "  SELECT id FROM runs WHERE status = 'queued' AND lease_until <= $1"
     "  ORDER BY submitted, id LIMIT 1 FOR UPDATE SKIP LOCKED) "
     "RETURNING id, replay"},
    {"twin",
     "SELECT id FROM runs WHERE status = 'verified' AND state_hash = $1 AND id <> $2 AND "
     "seed = (SELECT seed FROM runs WHERE id = $2)"},
    {"finish-verified",
     "UPDATE runs SET status = 'verified', score = $2, frames = $3, state_hash = $4, verify_seconds = $5, "
     "verified = $6, lease_until = 0 WHERE id = $1 AND status = 'queued'"},
    {"finish-rejected",
     "UPDATE runs SET status = 'rejected', frames = $2, state_hash = $3, verify_seconds = $4, verified = $5, "
     "reason_code = $6, reason = $7, lease_until = 0 WHERE id = $1 AND status = 'queued'"},
    {"name-claim",
     "INSERT INTO players (key, name, skeleton) VALUES ($1, $2, $3) "
     "ON CONFLICT (key) DO UPDATE SET name = excluded.name, skeleton = excluded.skeleton"},
    {"metrics",
     "SELECT status, coalesce(reason_code, ''), count(*), coalesce(sum(verify_seconds), 0), "
     "count(verify_seconds) FROM runs GROUP BY status, reason_code"},
};

std::optional<std::string> MaybeText(const pqxx::field& field) {
  if (field.is_null()) return std::nullopt;
  return field.as<std::string>();
}

std::string Bytes(const pqxx::field& field) {
  const pqxx::binarystring bytes(field);
  return bytes.str();
}

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(std::string url) : url_(std::move(url)) {}

  bool Migrate(std::string& error) {
    try {
      Lease connection(*this);
      pqxx::work work(connection.get());
      work.exec(kMigrationLock);
      work.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      const pqxx::result version = work.exec("SELECT version FROM schema_version");
      const int at = version.empty() ? 0 : version[0][0].as<int>();
      constexpr auto count = static_cast<int>(std::size(kMigrations));
      if (at > count) {
        error = "the database is of schema version " + std::to_string(at) + ", newer than this board's " +
                std::to_string(count);
        return false;
      }
      for (int next = at; next < count; ++next) work.exec(kMigrations[next]);
      work.exec("DELETE FROM schema_version");
      work.exec("INSERT INTO schema_version VALUES (" + std::to_string(count) + ")");
      work.commit();
      return true;
    } catch (const std::exception& failure) {
      error = std::string("the PostgreSQL store: ") + failure.what();
      return false;
    }
  }

  SubmitResult Submit(const NewRun& run, std::int64_t maxQueued) override {
    // A run stored by another board between our checks and our insert
    // breaks a unique index; the second try then sees it.
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        return TrySubmit(run, maxQueued);
      } catch (const pqxx::unique_violation&) {
        continue;
      } catch (const std::exception&) {
        break;
      }
    }
    // The database cannot take it now: the client is told to come back.
    SubmitResult full;
    full.outcome = SubmitOutcome::kQueueFull;
    return full;
  }

  std::optional<RunRecord> Run(const std::string& id) override {
    try {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      const pqxx::result rows = work.exec_prepared("run", id);
      if (rows.empty()) return std::nullopt;
      const pqxx::row row = rows[0];
      RunRecord record;
      record.id = row[0].as<std::string>();
      record.playerKey = row[1].as<std::string>();
      record.name = MaybeText(row[2]);
      record.status = row[3].as<std::string>();
      if (!row[4].is_null()) record.score = row[4].as<int>();
      record.frames = row[5].as<std::int64_t>();
      record.reason = MaybeText(row[6]);
      record.submitted = row[7].as<std::int64_t>();
      if (!row[8].is_null()) record.verified = row[8].as<std::int64_t>();
      return record;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  std::optional<std::string> Replay(const std::string& id) override {
    try {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      const pqxx::result rows = work.exec_prepared("replay", id);
      if (rows.empty()) return std::nullopt;
      return Bytes(rows[0][0]);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  std::vector<BoardRow> Board(std::int64_t offset, std::int64_t limit) override {
    std::vector<BoardRow> board;
    try {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      for (const pqxx::row& row : work.exec_prepared("board", limit, offset)) {
        BoardRow entry;
        entry.rank = offset + static_cast<std::int64_t>(board.size()) + 1;
        entry.id = row[0].as<std::string>();
        entry.playerKey = row[1].as<std::string>();
        entry.name = MaybeText(row[2]);
        entry.score = row[3].as<int>();
        entry.frames = row[4].as<std::int64_t>();
        board.push_back(std::move(entry));
      }
    } catch (const std::exception&) {
      board.clear();
    }
    return board;
  }

  std::optional<Job> TakeJob(std::int64_t now, std::int64_t leaseSeconds) override {
    try {
      Lease connection(*this);
      pqxx::work work(connection.get());
      const pqxx::result rows = work.exec_prepared("take", now, leaseSeconds);
      work.commit();
      if (rows.empty()) return std::nullopt;
      return Job{rows[0][0].as<std::string>(), Bytes(rows[0][1])};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  void FinishJob(const std::string& id, const JobResult& given) override {
    // Two twins verified at once on two workers: the unique index lets one
    // through, and the other, tried again, finds it and is a copy.
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        TryFinish(id, given);
        return;
      } catch (const pqxx::unique_violation&) {
        continue;
      } catch (const std::exception&) {
        // The lease runs out and another worker verifies the run again.
        return;
      }
    }
  }

  NameOutcome ClaimName(const NameClaim& claim) override {
    try {
      Lease connection(*this);
      pqxx::work work(connection.get());
      // One claim at a time: a skeleton is checked against two tables, which
      // no single unique index covers.
      work.exec("LOCK TABLE name_marks IN SHARE ROW EXCLUSIVE MODE");
      const pqxx::result last = work.exec_params("SELECT number FROM name_numbers WHERE player_key = $1",
                                                 claim.playerKey);
      if (!last.empty() && last[0][0].as<std::int64_t>() >= claim.number) return NameOutcome::kStale;
      for (const std::string& skeleton : claim.skeletons) {
        if (!work.exec_params("SELECT 1 FROM players WHERE skeleton = $1 AND key <> $2 "
                              "UNION ALL SELECT 1 FROM name_marks WHERE skeleton = $1 AND player_key <> $2",
                              skeleton, claim.playerKey)
                 .empty()) {
          return NameOutcome::kTaken;
        }
      }
      work.exec_prepared("name-claim", claim.playerKey, claim.name, claim.skeletons.front());
      work.exec_params("DELETE FROM name_marks WHERE player_key = $1", claim.playerKey);
      for (const std::string& skeleton : claim.skeletons) {
        work.exec_params("INSERT INTO name_marks (skeleton, player_key) VALUES ($1, $2)", skeleton, claim.playerKey);
      }
      work.exec_params("INSERT INTO name_numbers (player_key, number) VALUES ($1, $2) "
                       "ON CONFLICT (player_key) DO UPDATE SET number = excluded.number",
                       claim.playerKey, claim.number);
      work.commit();
      return NameOutcome::kClaimed;
    } catch (const std::exception&) {
      // Claimed by another key between the check and the insert.
      return NameOutcome::kTaken;
    }
  }

  // The tables a name claim keeps beside `players`: every skeleton of each
  // key's name (the players row holds only the first), and the number of the
  // last statement taken for each key. Made here, apart from the runs'
  // migrations, as they hold nothing a run needs.
  bool EnsureNameTables(std::string& error) {
    try {
      Lease connection(*this);
      pqxx::work work(connection.get());
      work.exec(kMigrationLock);
      work.exec("CREATE TABLE IF NOT EXISTS name_marks (skeleton TEXT PRIMARY KEY, player_key TEXT NOT NULL)");
      work.exec("CREATE INDEX IF NOT EXISTS name_marks_key ON name_marks (player_key)");
      work.exec("CREATE TABLE IF NOT EXISTS name_numbers (player_key TEXT PRIMARY KEY, number BIGINT NOT NULL)");
      work.commit();
      return true;
    } catch (const std::exception& failure) {
      error = std::string("making the name tables: ") + failure.what();
      return false;
    }
  }

  std::optional<std::int64_t> PurgeRejected(std::int64_t before) override {
    try {
      Lease connection(*this);
      pqxx::work work(connection.get());
      const pqxx::result purged =
          work.exec_params("DELETE FROM runs WHERE status = 'rejected' AND verified < $1", before);
      work.commit();
      return static_cast<std::int64_t>(purged.affected_rows());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  bool Healthy() override {
    try {
      Lease connection(*this);
      pqxx::nontransaction work(connection.get());
      work.exec("SELECT 1");
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  std::optional<std::int64_t> QueueDepth() override {
    try {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      return work.exec_prepared("depth")[0][0].as<std::int64_t>();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  Metrics ReadMetrics() override {
    Metrics metrics;
    try {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      for (const pqxx::row& row : work.exec_prepared("metrics")) {
        const std::string status = row[0].as<std::string>();
        const auto count = row[2].as<std::int64_t>();
        if (status == "queued") metrics.queued += count;
        if (status == "verified") metrics.verified += count;
        if (status == "rejected") metrics.rejectedByReason[row[1].as<std::string>()] += count;
        metrics.verifySeconds += row[3].as<double>();
        metrics.verifyCount += row[4].as<std::int64_t>();
      }
    } catch (const std::exception&) {
      return Metrics{};
    }
    return metrics;
  }

 private:
  // A connection borrowed from the pool for one call; one that broke is
  // dropped instead of returned, and the next call opens a new one.
  class Lease {
   public:
    explicit Lease(PostgresStore& store) : store_(store), connection_(store.Borrow()) {}
    ~Lease() { store_.Return(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& get() { return *connection_; }

   private:
    PostgresStore& store_;
    std::unique_ptr<pqxx::connection> connection_;
  };

  std::unique_ptr<pqxx::connection> Borrow() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<pqxx::connection> connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
      }
    }
    auto connection = std::make_unique<pqxx::connection>(url_);
    for (const auto& statement : kStatements) connection->prepare(statement.name, statement.sql);
    return connection;
  }

  void Return(std::unique_ptr<pqxx::connection> connection) {
    if (!connection || !connection->is_open()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }

  SubmitResult TrySubmit(const NewRun& run, std::int64_t maxQueued) {
    Lease connection(*this);
    pqxx::work work(connection.get());
    SubmitResult result;
    if (const pqxx::result known = work.exec_prepared("known", run.id); !known.empty()) {
      result.outcome = SubmitOutcome::kKnown;
      result.status = known[0][0].as<std::string>();
      return result;
    }
    if (const pqxx::result copy = work.exec_prepared("copy", run.inputsHash); !copy.empty()) {
      result.outcome = SubmitOutcome::kCopy;
      result.copyOf = copy[0][0].as<std::string>();
      return result;
    }
    if (work.exec_prepared("depth")[0][0].as<std::int64_t>() >= maxQueued) {
      result.outcome = SubmitOutcome::kQueueFull;
      return result;
    }
    work.exec_prepared("insert", run.id, run.playerKey, static_cast<std::int64_t>(run.seed), run.inputsHash,
                       run.frames, pqxx::binarystring(run.replay), run.submitted);
    work.commit();
    result.outcome = SubmitOutcome::kQueued;
    result.status = "queued";
    return result;
  }

  void TryFinish(const std::string& id, const JobResult& given) {
    Lease connection(*this);
    pqxx::work work(connection.get());
    JobResult result = given;
    if (result.verified) {
      if (const pqxx::result twin = work.exec_prepared("twin", result.stateHash, id); !twin.empty()) {
        result.verified = false;
        result.reasonCode = "copy";
        result.reason = "a copy: run " + twin[0][0].as<std::string>() + " has the same seed and final state";
      }
    }
    if (result.verified) {
      work.exec_prepared("finish-verified", id, result.score, result.frames, result.stateHash, result.seconds,
                         result.finished);
    } else {
      work.exec_prepared("finish-rejected", id, result.frames, result.stateHash, result.seconds, result.finished,
                         result.reasonCode, result.reason);
    }
    work.commit();
  }

  std::string url_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, std::string& error) {
  auto store = std::make_unique<PostgresStore>(url);
  if (!store->Migrate(error) || !store->EnsureNameTables(error)) return nullptr;
  return store;
}
