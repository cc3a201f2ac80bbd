// What the board keeps: runs, their replays and verdicts, and players'
// names. One interface, so that a store on one machine (SQLite) and one
// shared by many (PostgreSQL) serve the same API. Every call is one
// transaction; nothing is held open between calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct NewRun {
  std::string id;          // digest of the file: the same file, the same id
  std::string playerKey;   // 64 hex digits
  std::uint32_t seed = 0;
  std::string inputsHash;  // digest of the script alone: copies share it
  std::int64_t frames = 0; // the header's claim, already capped
  std::string replay;      // the file, exactly as received
  std::int64_t submitted = 0;  // Unix seconds
};

enum class SubmitOutcome {
  kQueued,      // stored, waiting for a verifier
  kKnown,       // this very file was stored before (its id is the run's)
  kCopy,        // the same keys as another stored run: nothing stored
  kQueueFull,   // too many runs wait: nothing stored
};

struct SubmitResult {
  SubmitOutcome outcome = SubmitOutcome::kQueued;
  std::string status;  // kKnown: the stored run's status
  std::string copyOf;  // kCopy: the run whose keys these are
};

struct RunRecord {
  std::string id;
  std::string playerKey;
  std::optional<std::string> name;
  std::string status;          // queued, verified, rejected
  std::optional<int> score;    // the server's, once verified
  std::optional<std::int64_t> frames;
  std::optional<std::string> reason;
  std::int64_t submitted = 0;
  std::optional<std::int64_t> verified;  // when the verdict came
};

struct Job {
  std::string id;
  std::string replay;
};

struct JobResult {
  bool verified = false;
  int score = 0;
  std::int64_t frames = 0;
  std::string stateHash;
  std::string reasonCode;
  std::string reason;
  double seconds = 0;
  std::int64_t finished = 0;  // Unix seconds
};

struct BoardRow {
  std::int64_t rank = 0;
  std::string id;
  std::string playerKey;
  std::optional<std::string> name;
  int score = 0;
  std::int64_t frames = 0;
};

// A name taken by a signed statement (names.h has the skeletons, signing.h
// the statement).
struct NameClaim {
  std::string playerKey;
  std::string name;
  std::vector<std::string> skeletons;  // the first kept with the player; any one shared makes two names one
  std::int64_t number = 0;             // the statement's: larger than the key's last, or the claim is stale
};

enum class NameOutcome {
  kClaimed,
  kTaken,  // another key's name has one of these skeletons: nothing changed
  kStale,  // the key's last claim had this number or a larger one: nothing changed
};

struct Metrics {
  std::int64_t queued = 0;
  std::int64_t verified = 0;
  std::map<std::string, std::int64_t> rejectedByReason;
  double verifySeconds = 0;
  std::int64_t verifyCount = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // Stores a run as queued unless it is known, a copy or the queue is at `maxQueued`.
  virtual SubmitResult Submit(const NewRun& run, std::int64_t maxQueued) = 0;
  virtual std::optional<RunRecord> Run(const std::string& id) = 0;
  virtual std::optional<std::string> Replay(const std::string& id) = 0;
  // Verified runs best first, each player's best once (earlier verdict first on a tie).
  virtual std::vector<BoardRow> Board(std::int64_t offset, std::int64_t limit) = 0;
  // Takes the oldest queued run whose lease has ended, leasing it until
  // now + leaseSeconds; a worker that dies loses only its lease.
  virtual std::optional<Job> TakeJob(std::int64_t now, std::int64_t leaseSeconds) = 0;
  // Records a verdict for a leased run. A verified run whose seed and final
  // state another verified run has already is rejected as a copy instead.
  virtual void FinishJob(const std::string& id, const JobResult& result) = 0;
  // Names are unique by skeleton; a key may rename itself with a statement
  // numbered above its last.
  virtual NameOutcome ClaimName(const NameClaim& claim) = 0;
  // Counts every run by status and reason: a pass over all of them, for
  // tests and tools, never for a request.
  virtual Metrics ReadMetrics() = 0;
  // Deletes the rejected runs, replays and all, whose verdict came before
  // `before` (Unix seconds): a refused run is kept only long enough for its
  // sender to read why. The count deleted; nullopt when the store failed.
  virtual std::optional<std::int64_t> PurgeRejected(std::int64_t before) = 0;
  // True when the store can take a run now: for SQLite, the file it opened
  // is still at its path and a write can begin; for PostgreSQL, the server
  // answers. A store that says false is answered 503, never 202.
  virtual bool Healthy() = 0;
  // The runs waiting for a verifier (an index's count, at most the queue's
  // limit); nullopt when the store cannot say.
  virtual std::optional<std::int64_t> QueueDepth() = 0;
};

// Opens the store named by `url` ("sqlite:PATH", or "postgresql://…" as libpq
// takes it), migrating its schema to this version. nullptr with a message on failure.
std::unique_ptr<Store> OpenStore(const std::string& url, std::string& error);

// The two stores OpenStore chooses from.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, std::string& error);
