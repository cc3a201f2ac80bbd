// The store shared by many machines: PostgreSQL through libpqxx. Any number
// of `serve` and `work` processes use one database; what keeps them apart is
// the database itself: unique indexes for ids and copies, and a job taken
// with FOR UPDATE SKIP LOCKED and a lease in one statement, so no transaction
// stays open while a run is re-played and a worker that dies loses only its
// lease. Each call borrows a connection from a bounded pool; one that broke
// (the server restarted, the network went) is dropped and the next call
// opens a new one, so the board rides out an outage without a restart.
// Every statement is prepared on each connection, every value a parameter.
// libpqxx reports by exceptions: they stop at this file's edge, as failures.
#include <pqxx/pqxx>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "board/fair_queue.h"
#include "board/schema.h"
#include "board/store.h"
#include "board/store_call.h"

namespace {

// Any key will do as long as every board uses the same: it makes
// processes starting at once migrate one after another.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7207340211)";
// A join moves a player's rows while a verdict may be ranking a run under
// the player it read a moment before: verdicts share this lock, a join holds
// it alone, so no row is put under a player that has just joined another.
constexpr const char* kJoinLockShared = "SELECT pg_advisory_xact_lock_shared(7207340212)";
constexpr const char* kJoinLock = "SELECT pg_advisory_xact_lock(7207340212)";

#define RUN_COLUMNS                                                                                          \
  "r.id, r.player_key, p.name, r.status, r.score, r.frames, coalesce(r.game_frames, r.frames), r.start, "   \
  "r.reason, r.submitted, r.verified, coalesce(k.player, r.player_key) "                                    \
  "FROM runs r LEFT JOIN player_keys k ON k.key = r.player_key "                                            \
  "LEFT JOIN players p ON p.key = coalesce(k.player, r.player_key) "
#define ENTRY_COLUMNS                                                                                        \
  "e.run_id, e.player_key, p.name, -e.minus_score, e.frames, e.run_start, e.verified FROM board_entries e " \
  "LEFT JOIN players p ON p.key = e.player_key "
#define ON_BOARD "e.start = $1 AND e.period = $2 AND e.period_key = $3 "

constexpr struct {
  const char* name;
  const char* sql;
} kStatements[] = {
    {"known", "SELECT status FROM runs WHERE id = $1"},
    {"copy", "SELECT id FROM runs WHERE inputs_hash = $1 AND status <> 'rejected'"},
    {"depth", "SELECT count(*) FROM runs WHERE status = 'queued'"},
    {"insert",
     "INSERT INTO runs (id, player_key, seed, inputs_hash, frames, replay, status, submitted, address, queue_tag, "
     "bytes) VALUES ($1, $2, $3, $4, $5, $6, 'queued', $7, $8, $9, $10)"},
    // The key's count goes up with the run, its row locked until the commit,
    // so that two runs stored at once cannot both slip under the quota.
    {"count-bytes",
     "INSERT INTO key_bytes (player_key, bytes) VALUES ($1, $2) "
     "ON CONFLICT (player_key) DO UPDATE SET bytes = key_bytes.bytes + excluded.bytes RETURNING bytes"},
    // The run's two senders, locked in one order by every board, so that
    // two runs of one sender stored at once take places one after the other.
    {"senders-known",
     "INSERT INTO queue_senders (sender, finish) SELECT unnest(ARRAY[$1, $2]::text[]) AS sender, 0 "
     "ORDER BY sender ON CONFLICT (sender) DO NOTHING"},
    {"senders-lock", "SELECT sender, finish FROM queue_senders WHERE sender IN ($1, $2) ORDER BY sender FOR UPDATE"},
    // An upsert: a purge may have forgotten the sender between the lock and here.
    {"sender-charge",
     "INSERT INTO queue_senders (sender, finish) VALUES ($1, $2) "
     "ON CONFLICT (sender) DO UPDATE SET finish = excluded.finish"},
    {"clock", "SELECT tag FROM queue_clock"},
    {"clock-move", "UPDATE queue_clock SET tag = greatest(tag, $1)"},
    {"run", "SELECT " RUN_COLUMNS "WHERE r.id = $1"},
    // A key in no join is a player of its own; the player's keys otherwise.
    {"player-runs",
     "SELECT " RUN_COLUMNS "WHERE r.player_key IN (SELECT $1 UNION SELECT key FROM player_keys WHERE player = $1) "
     "ORDER BY r.submitted DESC, r.id DESC LIMIT $2"},
    {"player-of", "SELECT coalesce((SELECT player FROM player_keys WHERE key = $1), $1)"},
    {"keys-of", "SELECT $1 UNION SELECT key FROM player_keys WHERE player = $1 ORDER BY 1"},
    {"player-name", "SELECT name FROM players WHERE key = $1"},
    {"replay", "SELECT replay FROM runs WHERE id = $1"},
    {"page",
     "SELECT " ENTRY_COLUMNS "WHERE " ON_BOARD "AND (e.minus_score, e.verified, e.run_id) > ($4, $5, $6) "
     "ORDER BY e.minus_score, e.verified, e.run_id LIMIT $7"},
    {"page-before",
     "SELECT " ENTRY_COLUMNS "WHERE " ON_BOARD "AND (e.minus_score, e.verified, e.run_id) < ($4, $5, $6) "
     "ORDER BY e.minus_score DESC, e.verified DESC, e.run_id DESC LIMIT $7"},
    {"entry",
     "SELECT " ENTRY_COLUMNS "WHERE " ON_BOARD
     "AND e.player_key = coalesce((SELECT player FROM player_keys WHERE key = $4), $4)"},
    {"standings-player", "SELECT e.start, e.period, e.period_key, " ENTRY_COLUMNS "WHERE e.player_key = $1"},
    {"standings-run", "SELECT e.start, e.period, e.period_key, " ENTRY_COLUMNS "WHERE e.run_id = $1"},
    // Taking and leasing are one statement: the row is locked only while it
    // runs, and runs other workers hold locked are passed over, not waited on.
    {"take",
     "UPDATE runs SET lease_until = $1 + $2 WHERE id = ("
     "  SELECT id FROM runs WHERE status = 'queued' AND lease_until <= $1"
     "  ORDER BY queue_tag, submitted, id LIMIT 1 FOR UPDATE SKIP LOCKED) "
     "RETURNING id, replay, queue_tag"},
    {"twin", kTwinQueryPostgres},
    {"finish-verified",
     "UPDATE runs SET status = 'verified', score = $2, frames = $3, state_hash = $4, verify_seconds = $5, "
     "verified = $6, lease_until = 0, start = $7, game_frames = $8, fingerprint = $9 "
     "WHERE id = $1 AND status = 'queued' "
     "RETURNING coalesce((SELECT player FROM player_keys WHERE key = runs.player_key), player_key), submitted"},
    {"finish-rejected",
     "UPDATE runs SET status = 'rejected', frames = $2, state_hash = $3, verify_seconds = $4, verified = $5, "
     "reason_code = $6, reason = $7, lease_until = 0, start = $8, game_frames = $9 "
     "WHERE id = $1 AND status = 'queued'"},
    {"name-claim",
     "INSERT INTO players (key, name, skeleton) VALUES ($1, $2, $3) "
     "ON CONFLICT (key) DO UPDATE SET name = excluded.name, skeleton = excluded.skeleton"},
    {"metrics",
     "SELECT status, coalesce(reason_code, ''), count(*), coalesce(sum(verify_seconds), 0), "
     "count(verify_seconds) FROM runs GROUP BY status, reason_code"},
};

// The rules' SQL, written with `?`, in PostgreSQL's numbered parameters.
std::string Numbered(const char* sql) {
  std::string out;
  int next = 0;
  for (const char* c = sql; *c != '\0'; ++c) {
    if (*c == '?') {
      out += "$" + std::to_string(++next);
    } else {
      out += *c;
    }
  }
  return out;
}

std::optional<std::string> MaybeText(const pqxx::field& field) {
  if (field.is_null()) return std::nullopt;
  return field.as<std::string>();
}

std::optional<int> MaybeInt(const pqxx::field& field) {
  if (field.is_null()) return std::nullopt;
  return field.as<int>();
}

std::string Bytes(const pqxx::field& field) {
  const pqxx::binarystring bytes(field);
  return bytes.str();
}

RunRecord ReadRun(const pqxx::row& row) {
  RunRecord record;
  record.id = row[0].as<std::string>();
  record.playerKey = row[1].as<std::string>();
  record.name = MaybeText(row[2]);
  record.status = row[3].as<std::string>();
  record.score = MaybeInt(row[4]);
  record.frames = row[5].as<std::int64_t>();
  record.gameFrames = row[6].as<std::int64_t>();
  record.start = MaybeInt(row[7]);
  record.reason = MaybeText(row[8]);
  record.submitted = row[9].as<std::int64_t>();
  if (!row[10].is_null()) record.verified = row[10].as<std::int64_t>();
  record.player = row[11].as<std::string>();
  return record;
}

BoardRow ReadEntry(const pqxx::row& row, int from = 0) {
  BoardRow entry;
  entry.id = row[from + 0].as<std::string>();
  entry.playerKey = row[from + 1].as<std::string>();
  entry.name = MaybeText(row[from + 2]);
  entry.score = row[from + 3].as<int>();
  entry.frames = row[from + 4].as<std::int64_t>();
  entry.start = MaybeInt(row[from + 5]);
  entry.verified = row[from + 6].as<std::int64_t>();
  return entry;
}

std::int64_t Minus(int score) { return -static_cast<std::int64_t>(score); }

int PeriodCode(Period period) { return static_cast<int>(period); }

class PostgresStore final : public Store {
 public:
  PostgresStore(std::string url, int connections)
      : url_(std::move(url)), capacity_(connections), upsert_(Numbered(kRankingUpsert)), rank_(Numbered(kRankQuery)) {}

  // Not Guarded: the caller says why the board cannot start, once.
  bool Migrate(std::string& error) {
    try {
      Lease connection(*this);
      pqxx::work work(connection.get());
      work.exec(kMigrationLock);
      work.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      const pqxx::result version = work.exec("SELECT version FROM schema_version");
      const int at = version.empty() ? 0 : version[0][0].as<int>();
      const auto steps = Migrations();
      const auto count = static_cast<int>(steps.size());
      if (at > count) {
        throw std::runtime_error("the database is of schema version " + std::to_string(at) +
                                 ", newer than this board's " + std::to_string(count));
      }
      bool rebuild = false;
      for (int next = at; next < count; ++next) {
        work.exec(steps[static_cast<std::size_t>(next)].postgres);
        rebuild = rebuild || steps[static_cast<std::size_t>(next)].rebuildsBoards;
      }
      if (rebuild) RebuildWith(work);
      work.exec("DELETE FROM schema_version");
      work.exec("INSERT INTO schema_version VALUES (" + std::to_string(count) + ")");
      work.commit();
      return true;
    } catch (const std::exception& failure) {
      error = std::string("the PostgreSQL store: migrating the database: ") + failure.what();
      return false;
    }
  }

  Stored<SubmitResult> Submit(const NewRun& run, std::int64_t maxQueued, std::int64_t keyQuota) override {
    return Guarded("storing a run", [&] {
      // A run stored by another board between our checks and our insert
      // breaks a unique index; the next try then sees it.
      for (int attempt = 0;; ++attempt) {
        try {
          return TrySubmit(run, maxQueued, keyQuota);
        } catch (const pqxx::unique_violation&) {
          if (attempt == 2) throw;
        }
      }
    });
  }

  Stored<std::optional<RunRecord>> Run(const std::string& id) override {
    return Guarded("reading a run", [&]() -> std::optional<RunRecord> {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      const pqxx::result rows = work.exec_prepared("run", id);
      if (rows.empty()) return std::nullopt;
      return ReadRun(rows[0]);
    });
  }

  Stored<std::optional<std::string>> Replay(const std::string& id) override {
    return Guarded("reading a replay", [&]() -> std::optional<std::string> {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      const pqxx::result rows = work.exec_prepared("replay", id);
      if (rows.empty()) return std::nullopt;
      return Bytes(rows[0][0]);
    });
  }

  Stored<BoardPage> Board(const BoardId& board, const std::optional<BoardCursor>& after,
                          std::int64_t limit) override {
    return Guarded("reading a board", [&] {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      return ReadPage(work, board, after ? after->key : FirstKey(), after ? after->rank : 0, limit);
    });
  }

  Stored<BoardPage> Around(const BoardId& board, const std::string& playerKey, std::int64_t limit) override {
    return Guarded("reading a board", [&] {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      BoardPage page;
      const pqxx::result mine =
          work.exec_prepared("entry", board.start, PeriodCode(board.period), board.periodKey, playerKey);
      if (mine.empty()) return page;
      const BoardRow row = ReadEntry(mine[0]);
      const std::int64_t rank = RankOf(work, board, KeyOf(row));
      const pqxx::result before =
          work.exec_prepared("page-before", board.start, PeriodCode(board.period), board.periodKey,
                             Minus(row.score), row.verified, row.id, (limit - 1) / 2);
      std::vector<BoardRow> earlier;
      for (const pqxx::row& r : before) earlier.push_back(ReadEntry(r));
      const std::int64_t following = limit - static_cast<std::int64_t>(earlier.size()) - 1;
      BoardPage rest = ReadPage(work, board, KeyOf(row), rank, following);
      return PageAround(std::move(earlier), row, rank, std::move(rest));
    });
  }

  Stored<PlayerRecord> Player(const std::string& playerKey, std::int64_t now, std::int64_t latest) override {
    return Guarded("reading a player", [&] {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      PlayerRecord record;
      record.player = PlayerOf(work, playerKey);
      record.keys = KeysOf(work, record.player);
      if (const pqxx::result name = work.exec_prepared("player-name", record.player); !name.empty()) {
        record.name = name[0][0].as<std::string>();
      }
      record.standings = Standings(work, work.exec_prepared("standings-player", record.player), now);
      for (const pqxx::row& row : work.exec_prepared("player-runs", record.player, latest)) {
        record.latest.push_back(ReadRun(row));
      }
      return record;
    });
  }

  Stored<std::vector<Standing>> RunStandings(const std::string& id, std::int64_t now) override {
    return Guarded("reading a run's places", [&] {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      return Standings(work, work.exec_prepared("standings-run", id), now);
    });
  }

  Stored<std::optional<Job>> TakeJob(std::int64_t now, std::int64_t leaseSeconds) override {
    return Guarded("taking a run to verify", [&]() -> std::optional<Job> {
      Lease connection(*this);
      pqxx::work work(connection.get());
      const pqxx::result rows = work.exec_prepared("take", now, leaseSeconds);
      if (!rows.empty()) work.exec_prepared("clock-move", rows[0][2].as<std::int64_t>());
      work.commit();
      if (rows.empty()) return std::nullopt;
      return Job{rows[0][0].as<std::string>(), Bytes(rows[0][1])};
    });
  }

  Stored<Done> FinishJob(const std::string& id, const JobResult& given) override {
    return Guarded("recording a verdict", [&] {
      // Two twins verified at once on two workers: the unique index lets one
      // through, and the other, tried again, finds it and is a copy.
      for (int attempt = 0;; ++attempt) {
        try {
          TryFinish(id, given);
          return Done{};
        } catch (const pqxx::unique_violation&) {
          if (attempt == 2) throw;
        }
      }
    });
  }

  Stored<NameOutcome> ClaimName(const NameClaim& claim) override {
    return Guarded("claiming a name", [&] {
      try {
        Lease connection(*this);
        pqxx::work work(connection.get());
        // One claim at a time: a skeleton is checked against two tables, which
        // no single unique index covers.
        work.exec("LOCK TABLE name_marks IN SHARE ROW EXCLUSIVE MODE");
        const pqxx::result last =
            work.exec_params("SELECT number FROM name_numbers WHERE player_key = $1", claim.playerKey);
        if (!last.empty() && last[0][0].as<std::int64_t>() >= claim.number) return NameOutcome::kStale;
        // The number is the signing key's; the name is its player's.
        const std::string player = PlayerOf(work, claim.playerKey);
        for (const std::string& skeleton : claim.skeletons) {
          if (!work.exec_params("SELECT 1 FROM players WHERE skeleton = $1 AND key <> $2 "
                                "UNION ALL SELECT 1 FROM name_marks WHERE skeleton = $1 AND player_key <> $2",
                                skeleton, player)
                   .empty()) {
            return NameOutcome::kTaken;
          }
        }
        work.exec_prepared("name-claim", player, claim.name, claim.skeletons.front());
        work.exec_params("DELETE FROM name_marks WHERE player_key = $1", player);
        for (const std::string& skeleton : claim.skeletons) {
          work.exec_params("INSERT INTO name_marks (skeleton, player_key) VALUES ($1, $2)", skeleton, player);
        }
        work.exec_params("INSERT INTO name_numbers (player_key, number) VALUES ($1, $2) "
                         "ON CONFLICT (player_key) DO UPDATE SET number = excluded.number",
                         claim.playerKey, claim.number);
        work.commit();
        return NameOutcome::kClaimed;
      } catch (const pqxx::unique_violation&) {
        // Claimed by another key between the check and the insert.
        return NameOutcome::kTaken;
      }
    });
  }

  Stored<JoinOutcome> Join(const JoinClaim& claim) override {
    return Guarded("joining two keys", [&] {
      Lease connection(*this);
      pqxx::work work(connection.get());
      work.exec(kJoinLock);
      // Names move here too: one claim or join at a time, as ClaimName has it.
      work.exec("LOCK TABLE name_marks IN SHARE ROW EXCLUSIVE MODE");
      const pqxx::result last =
          work.exec_params("SELECT number FROM join_numbers WHERE player_key = $1", claim.offeringKey);
      if (!last.empty() && last[0][0].as<std::int64_t>() >= claim.number) return JoinOutcome::kStale;
      const std::string stays = PlayerOf(work, claim.offeringKey);
      const std::string goes = PlayerOf(work, claim.joiningKey);
      if (stays == goes) return JoinOutcome::kSame;
      if (KeysOf(work, stays).size() + KeysOf(work, goes).size() > kMaxPlayerKeys) return JoinOutcome::kTooMany;
      // The name: the staying player's if it has one, else the other's moves over.
      const bool staysNamed = !work.exec_prepared("player-name", stays).empty();
      if (staysNamed) {
        work.exec_params("DELETE FROM players WHERE key = $1", goes);
        work.exec_params("DELETE FROM name_marks WHERE player_key = $1", goes);
      } else {
        work.exec_params("UPDATE players SET key = $1 WHERE key = $2", stays, goes);
        work.exec_params("UPDATE name_marks SET player_key = $1 WHERE player_key = $2", stays, goes);
      }
      // Every key of the joining player, its own first, now stands under the staying one.
      work.exec_params("INSERT INTO player_keys (key, player) VALUES ($1, $1) ON CONFLICT (key) DO NOTHING", stays);
      work.exec_params("UPDATE player_keys SET player = $1 WHERE player = $2", stays, goes);
      work.exec_params("INSERT INTO player_keys (key, player) VALUES ($2, $1) "
                       "ON CONFLICT (key) DO UPDATE SET player = excluded.player",
                       stays, goes);
      // Each board keeps the better of the two rows, by the ranking's own rule.
      const pqxx::result moved = work.exec_params(
          "DELETE FROM board_entries WHERE player_key = $1 RETURNING start, period, period_key, run_id, "
          "minus_score, verified, frames, run_start",
          goes);
      for (const pqxx::row& row : moved) {
        work.exec_prepared("rank-run", row[0].as<int>(), row[1].as<int>(), row[2].as<std::int64_t>(), stays,
                           row[3].as<std::string>(), row[4].as<std::int64_t>(), row[5].as<std::int64_t>(),
                           row[6].as<std::int64_t>(), MaybeInt(row[7]));
      }
      work.exec_params("INSERT INTO join_numbers (player_key, number) VALUES ($1, $2) "
                       "ON CONFLICT (player_key) DO UPDATE SET number = excluded.number",
                       claim.offeringKey, claim.number);
      work.commit();
      return JoinOutcome::kJoined;
    });
  }

  Stored<std::int64_t> PurgeRejected(std::int64_t before) override {
    return Guarded("purging rejected runs", [&] {
      Lease connection(*this);
      pqxx::work work(connection.get());
      const pqxx::result purged = work.exec_params(
          "DELETE FROM runs WHERE status = 'rejected' AND verified < $1 RETURNING player_key, bytes", before);
      std::map<std::string, std::int64_t> freed;
      for (const pqxx::row& row : purged) freed[row[0].as<std::string>()] += row[1].as<std::int64_t>();
      for (const auto& [key, bytes] : freed) {
        work.exec_params("UPDATE key_bytes SET bytes = bytes - $1 WHERE player_key = $2", bytes, key);
      }
      work.exec("DELETE FROM queue_senders WHERE finish <= (SELECT tag FROM queue_clock)");
      work.commit();
      return static_cast<std::int64_t>(purged.size());
    });
  }

  Stored<std::int64_t> PurgeEndedBoards(std::int64_t now) override {
    return Guarded("purging ended boards", [&] {
      Lease connection(*this);
      pqxx::work work(connection.get());
      const std::string entries = Numbered(kPurgeEndedEntries);
      const std::string bands = Numbered(kPurgeEndedBands);
      std::int64_t purged = 0;
      for (int start : BoardStarts()) {
        for (Period period : kPeriods) {
          if (period == Period::kAll) continue;
          const std::int64_t current = PeriodKey(period, now);
          purged += work.exec_params(entries, start, PeriodCode(period), current).affected_rows();
          work.exec_params(bands, start, PeriodCode(period), current);
        }
      }
      work.commit();
      return purged;
    });
  }

  Stored<Done> Healthy() override {
    return Guarded("checking the store", [&] {
      Lease connection(*this);
      pqxx::nontransaction work(connection.get());
      work.exec("SELECT 1");
      return Done{};
    });
  }

  Stored<std::int64_t> QueueDepth() override {
    return Guarded("counting the queue", [&] {
      Lease connection(*this);
      pqxx::read_transaction work(connection.get());
      return work.exec_prepared("depth")[0][0].as<std::int64_t>();
    });
  }

  Stored<Metrics> ReadMetrics() override {
    return Guarded("reading the metrics", [&] {
      Metrics metrics;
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
      return metrics;
    });
  }

  Stored<Done> Rebuild() override {
    return Guarded("rebuilding the boards", [&] {
      Lease connection(*this);
      pqxx::work work(connection.get());
      RebuildWith(work);
      work.commit();
      return Done{};
    });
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

  // At most capacity_ connections are out at once; a caller past that waits.
  std::unique_ptr<pqxx::connection> Borrow() {
    {
      std::unique_lock lock(mutex_);
      returned_.wait(lock, [&] { return !idle_.empty() || open_ < capacity_; });
      if (!idle_.empty()) {
        std::unique_ptr<pqxx::connection> connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
      }
      ++open_;
    }
    try {
      auto connection = std::make_unique<pqxx::connection>(url_);
      for (const auto& statement : kStatements) connection->prepare(statement.name, statement.sql);
      connection->prepare("rank-run", upsert_);
      connection->prepare("rank", rank_);
      return connection;
    } catch (...) {
      Return(nullptr);
      throw;
    }
  }

  void Return(std::unique_ptr<pqxx::connection> connection) {
    {
      std::lock_guard lock(mutex_);
      if (connection && connection->is_open()) {
        idle_.push_back(std::move(connection));
      } else {
        --open_;
      }
    }
    returned_.notify_one();
  }

  SubmitResult TrySubmit(const NewRun& run, std::int64_t maxQueued, std::int64_t keyQuota) {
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
    const auto bytes = static_cast<std::int64_t>(run.replay.size());
    if (work.exec_prepared("count-bytes", run.playerKey, bytes)[0][0].as<std::int64_t>() > keyQuota) {
      result.outcome = SubmitOutcome::kOverQuota;
      return result;  // not committed, the count with it
    }
    const std::string key = KeySender(run.playerKey);
    const std::string address = AddressSender(run.address);
    work.exec_prepared("senders-known", key, address);
    std::int64_t keyFinish = 0;
    std::int64_t addressFinish = 0;
    for (const pqxx::row& sender : work.exec_prepared("senders-lock", key, address)) {
      (sender[0].as<std::string>() == key ? keyFinish : addressFinish) = sender[1].as<std::int64_t>();
    }
    const QueuePlace place =
        PlaceInQueue(work.exec_prepared("clock")[0][0].as<std::int64_t>(), keyFinish, addressFinish, run.frames);
    work.exec_prepared("sender-charge", key, place.finish);
    work.exec_prepared("sender-charge", address, place.finish);
    work.exec_prepared("insert", run.id, run.playerKey, static_cast<std::int64_t>(run.seed), run.inputsHash,
                       run.frames, pqxx::binarystring(run.replay), run.submitted, run.address, place.tag, bytes);
    work.commit();
    result.outcome = SubmitOutcome::kQueued;
    result.status = "queued";
    return result;
  }

  void TryFinish(const std::string& id, const JobResult& given) {
    Lease connection(*this);
    pqxx::work work(connection.get());
    work.exec(kJoinLockShared);
    JobResult result = given;
    if (result.verified) {
      if (const pqxx::result twin = work.exec_prepared("twin", result.stateHash, id, result.fingerprint);
          !twin.empty()) {
        result.verified = false;
        result.reasonCode = "copy";
        result.reason = CopyReason(twin[0][0].as<std::string>());
      }
    }
    if (result.verified) {
      const pqxx::result updated =
          work.exec_prepared("finish-verified", id, result.score, result.frames, result.stateHash, result.seconds,
                             result.finished, result.start, result.gameFrames, result.fingerprint);
      if (!updated.empty()) {
        Rank(work, RankedRun{id, updated[0][0].as<std::string>(), result.score, result.finished, result.gameFrames,
                             result.start, updated[0][1].as<std::int64_t>()});
      }
    } else {
      work.exec_prepared("finish-rejected", id, result.frames, result.stateHash, result.seconds, result.finished,
                         result.reasonCode, result.reason, result.start, result.gameFrames);
    }
    work.commit();
  }

  // The key `key`'s player stands under: the one it joined, or itself.
  static std::string PlayerOf(pqxx::transaction_base& work, const std::string& key) {
    return work.exec_prepared("player-of", key)[0][0].as<std::string>();
  }

  // The keys of the player standing under `player`, in order.
  static std::vector<std::string> KeysOf(pqxx::transaction_base& work, const std::string& player) {
    std::vector<std::string> keys;
    for (const pqxx::row& row : work.exec_prepared("keys-of", player)) keys.push_back(row[0].as<std::string>());
    return keys;
  }

  // The run on every board it belongs to; `playerKey` is its player's, not its own key.
  static void Rank(pqxx::work& work, const RankedRun& run) {
    for (const BoardId& board : BoardsOf(run.start, run.submitted)) {
      work.exec_prepared("rank-run", board.start, PeriodCode(board.period), board.periodKey, run.playerKey, run.id,
                         Minus(run.score), run.verified, run.frames, run.start);
    }
  }

  // In batches by id, so a store of millions of runs is never held whole.
  static void RebuildWith(pqxx::work& work) {
    work.exec("DELETE FROM board_entries");
    work.exec("DELETE FROM board_bands");
    // Prepared here too: a migration runs this before the pool's statements exist.
    const std::string batch =
        "SELECT r.id, coalesce(k.player, r.player_key), r.score, r.verified, coalesce(r.game_frames, r.frames), "
        "r.start, r.submitted FROM runs r LEFT JOIN player_keys k ON k.key = r.player_key "
        "WHERE r.status = 'verified' AND r.id > $1 ORDER BY r.id LIMIT 10000";
    const std::string upsert = Numbered(kRankingUpsert);
    std::string last;
    for (;;) {
      const pqxx::result runs = work.exec_params(batch, last);
      if (runs.empty()) return;
      for (const pqxx::row& row : runs) {
        const RankedRun run{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<int>(),
                            row[3].as<std::int64_t>(), row[4].as<std::int64_t>(), MaybeInt(row[5]),
                            row[6].as<std::int64_t>()};
        for (const BoardId& board : BoardsOf(run.start, run.submitted)) {
          work.exec_params(upsert, board.start, PeriodCode(board.period), board.periodKey, run.playerKey, run.id,
                           Minus(run.score), run.verified, run.frames, run.start);
        }
        last = run.id;
      }
    }
  }

  static BoardPage ReadPage(pqxx::transaction_base& work, const BoardId& board, const RankKey& after,
                            std::int64_t rank, std::int64_t limit) {
    // One row more than asked says whether a next page exists.
    const pqxx::result found = work.exec_prepared("page", board.start, PeriodCode(board.period), board.periodKey,
                                                  Minus(after.score), after.verified, after.id, limit + 1);
    std::vector<BoardRow> rows;
    for (const pqxx::row& row : found) rows.push_back(ReadEntry(row));
    return PageAfter(std::move(rows), after, rank, limit);
  }

  static std::int64_t RankOf(pqxx::transaction_base& work, const BoardId& board, const RankKey& key) {
    const std::int64_t band = BandOf(Minus(key.score));
    const int period = PeriodCode(board.period);
    return work.exec_prepared("rank", board.start, period, board.periodKey, band, board.start, period,
                              board.periodKey, BandLow(band), Minus(key.score), key.verified, key.id)[0][0]
        .as<std::int64_t>();
  }

  // The rows on the boards current at `now`, each with its rank.
  static std::vector<Standing> Standings(pqxx::transaction_base& work, const pqxx::result& rows, std::int64_t now) {
    std::vector<Standing> standings;
    for (const pqxx::row& row : rows) {
      const BoardId board{row[0].as<int>(), static_cast<Period>(row[1].as<int>()), row[2].as<std::int64_t>()};
      if (board.periodKey != PeriodKey(board.period, now)) continue;
      standings.push_back(Standing{board, ReadEntry(row, 3)});
    }
    for (Standing& standing : standings) standing.row.rank = RankOf(work, standing.board, KeyOf(standing.row));
    std::sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) {
      return std::pair(a.board.start, a.board.period) < std::pair(b.board.start, b.board.period);
    });
    return standings;
  }

  std::string url_;
  int capacity_;
  std::string upsert_;
  std::string rank_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  int open_ = 0;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections, std::string& error) {
  auto store = std::make_unique<PostgresStore>(url, std::max(connections, 1));
  if (!store->Migrate(error)) return nullptr;
  return store;
}
