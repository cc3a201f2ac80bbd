// What the board keeps: runs, their replays and verdicts, players' names and
// the boards' rankings. One interface, so that a store on one machine
// (SQLite) and one shared by many (PostgreSQL) serve the same API. Every call
// is one transaction; nothing is held open between calls. Any thread may
// call; each call borrows a connection of its own from a bounded pool.
//
// A call either gives its answer or says the store failed: a failure is
// never dressed as "not found", an empty board or a refusal. The store logs
// each failure once, with its cause, where it happened; callers answer 503.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "board/board_rules.h"

// A store call's answer, or the cause of its failure (already logged).
template <typename T>
class Stored {
 public:
  Stored(T value) : value_(std::move(value)) {}  // NOLINT: an answer is a Stored
  static Stored Failed(std::string cause) { return Stored(Failure{std::move(cause)}); }

  bool ok() const { return value_.index() == 0; }
  const T& operator*() const { return std::get<0>(value_); }
  T& operator*() { return std::get<0>(value_); }
  const T* operator->() const { return &std::get<0>(value_); }
  const std::string& cause() const { return std::get<1>(value_).cause; }

 private:
  struct Failure {
    std::string cause;
  };
  explicit Stored(Failure failure) : value_(std::move(failure)) {}
  std::variant<T, Failure> value_;
};

// The answer of a call that gives nothing back but success.
struct Done {};

// Logs `cause` once as a store failure and returns it as one.
std::string StoreFailed(const std::string& cause);

struct NewRun {
  std::string id;          // digest of the file: the same file, the same id
  std::string playerKey;   // 64 hex digits
  std::uint32_t seed = 0;
  std::string inputsHash;  // InputsDigest of the script: copies share it
  std::int64_t frames = 0; // the header's claim, already capped
  std::string replay;      // the file, exactly as received
  std::int64_t submitted = 0;  // Unix seconds
  std::string address;     // the sender's (behind a trusted proxy, the one it forwarded)
};

enum class SubmitOutcome {
  kQueued,      // stored and committed, waiting for a verifier
  kKnown,       // this very file was stored before (its id is the run's)
  kCopy,        // the same keys as another stored run: nothing stored
  kQueueFull,   // too many runs wait: nothing stored
  kOverQuota,   // the key's replays would take more than its quota: nothing stored
};

struct SubmitResult {
  SubmitOutcome outcome = SubmitOutcome::kQueued;
  std::string status;  // kKnown: the stored run's status
  std::string copyOf;  // kCopy: the run whose keys these are
};

struct RunRecord {
  std::string id;
  std::string playerKey;       // the key that signed it
  std::string player;          // the key its player stands under (playerKey unless joined)
  std::optional<std::string> name;
  std::string status;          // queued, verified, rejected
  std::optional<int> score;    // the server's, once verified
  std::optional<std::int64_t> frames;      // frames the re-play ran, title included
  std::optional<std::int64_t> gameFrames;  // the game's own, from its start to its end
  std::optional<int> start;    // the progress the game started at, as the re-play found it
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
  std::int64_t gameFrames = 0;
  std::optional<int> start;
  std::string stateHash;
  // A verified run's game, whatever framed it (GameFacts::fingerprint): a run
  // whose game a verified run already is, is a copy of it.
  std::optional<std::string> fingerprint;
  std::string reasonCode;
  std::string reason;
  double seconds = 0;
  std::int64_t finished = 0;  // Unix seconds
};

// A player's place on one board.
struct Standing {
  BoardId board;
  BoardRow row;
};

struct PlayerRecord {
  std::string player;                // the key that stands for the player on the boards (itself when unjoined)
  std::vector<std::string> keys;     // every key of the player, in order; one when it joined no other
  std::optional<std::string> name;
  std::vector<Standing> standings;  // the boards of the current periods the player is on
  std::vector<RunRecord> latest;    // the latest runs, newest first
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

// Keys made one player by a join both signed (join_code.h has the
// statement): every key of the joining key's player becomes a key of the
// offering key's player.
struct JoinClaim {
  std::string offeringKey;  // its player is the one that stays, with its name when it has one
  std::string joiningKey;   // its player, every key of it, joins the other
  std::int64_t number = 0;  // larger than the offering key's last join, or the claim is stale
};

// The most keys one player may hold: one for each machine and browser a
// person plays on is a handful, and every read of a player's runs lists them.
inline constexpr int kMaxPlayerKeys = 8;

enum class JoinOutcome {
  kJoined,
  kStale,    // the offering key's last join had this number or a larger one: nothing changed
  kSame,     // the two keys are one player already: nothing changed
  kTooMany,  // the player would hold more than kMaxPlayerKeys keys: nothing changed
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
  // Stores a run as queued unless it is known, a copy, the queue is at
  // `maxQueued` or the key's stored replays would pass `keyQuota` bytes with
  // it; kQueued only once the run is committed. The run's place in the queue
  // is fair_queue.h's, its key and address charged for it in the same
  // transaction; the key's bytes are a row kept with the runs, not a sum.
  virtual Stored<SubmitResult> Submit(const NewRun& run, std::int64_t maxQueued, std::int64_t keyQuota) = 0;
  virtual Stored<std::optional<RunRecord>> Run(const std::string& id) = 0;
  virtual Stored<std::optional<std::string>> Replay(const std::string& id) = 0;
  // A page of `board` in rank order, after `after` (from the start without),
  // at most `limit` rows. Costs the page's rows, whatever its depth.
  virtual Stored<BoardPage> Board(const BoardId& board, const std::optional<BoardCursor>& after,
                                  std::int64_t limit) = 0;
  // A player is named by any of its keys: on the boards it stands under one
  // of them (PlayerRecord::player: the key whose player the others joined),
  // and a read by another of its keys finds it there.
  // The page of `board` around `playerKey`'s row: up to `limit` rows with it
  // near the middle; empty when the player is not on that board.
  virtual Stored<BoardPage> Around(const BoardId& board, const std::string& playerKey, std::int64_t limit) = 0;
  // A player's name, places on the current boards and latest `latest` runs.
  virtual Stored<PlayerRecord> Player(const std::string& playerKey, std::int64_t now, std::int64_t latest) = 0;
  // The run's places on the current boards (empty unless verified).
  virtual Stored<std::vector<Standing>> RunStandings(const std::string& id, std::int64_t now) = 0;
  // Takes the queued run with the smallest tag (fair_queue.h) whose lease
  // has ended, leasing it until now + leaseSeconds and moving the queue's
  // clock to its tag: one read of an index in tag order, which passes over
  // only the runs leased to other workers. A worker that dies loses only its
  // lease.
  virtual Stored<std::optional<Job>> TakeJob(std::int64_t now, std::int64_t leaseSeconds) = 0;
  // Records a verdict for a leased run, and a verified run on its boards in
  // the same transaction. A verified run whose seed and final state another
  // verified run has already is rejected as a copy instead.
  virtual Stored<Done> FinishJob(const std::string& id, const JobResult& result) = 0;
  // Names are unique by skeleton; a key may rename itself with a statement
  // numbered above its last.
  virtual Stored<NameOutcome> ClaimName(const NameClaim& claim) = 0;
  // Joins two keys' players into the offering key's: its name stays if it
  // has one, else the joining player's comes with it (the other is freed);
  // each board keeps the better of the two players' rows. For good: there
  // is no call that parts them again.
  virtual Stored<JoinOutcome> Join(const JoinClaim& claim) = 0;
  // Counts every run by status and reason: a pass over all of them, for
  // tests and tools, never for a request.
  virtual Stored<Metrics> ReadMetrics() = 0;
  // Every board made again from the verified runs alone, in one transaction.
  virtual Stored<Done> Rebuild() = 0;
  // Deletes the rejected runs, replays and all, whose verdict came before
  // `before` (Unix seconds): a refused run is kept only long enough for its
  // sender to read why. Their bytes leave their keys' counts, and senders
  // the clock has passed are forgotten. The count deleted.
  virtual Stored<std::int64_t> PurgeRejected(std::int64_t before) = 0;
  // Deletes the rows of the boards whose period (day, week, month) ended
  // before `now`: no page shows them. The count of rows deleted.
  virtual Stored<std::int64_t> PurgeEndedBoards(std::int64_t now) = 0;
  // Done when the store can take a run now: for SQLite, the file it opened
  // is still at its path and a write can begin; for PostgreSQL, the server
  // answers. A store that fails here is answered 503, never 202.
  virtual Stored<Done> Healthy() = 0;
  // The runs waiting for a verifier (an index's count, at most the queue's
  // limit).
  virtual Stored<std::int64_t> QueueDepth() = 0;
};

// Opens the store named by `url` ("sqlite:PATH", or "postgresql://…" as libpq
// takes it), migrating its schema to this version, with at most
// `connections` connections at once. nullptr with a message on failure.
std::unique_ptr<Store> OpenStore(const std::string& url, int connections, std::string& error);

// The two stores OpenStore chooses from.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections, std::string& error);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections, std::string& error);
