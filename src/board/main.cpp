// corvanet-board: the score board. `serve` takes runs over HTTP, keeps them
// in the store and verifies each by re-playing it in a child process; `work`
// only verifies, for boards whose store many machines share; `check` is the
// re-play's child (it reads one replay on standard input); `rebuild` makes
// every board again from the verified runs.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "board/api.h"
#include "board/counters.h"
#include "board/http_server.h"
#include "board/store.h"
#include "board/verifier.h"
#include "replay/decimal.h"

namespace {

constexpr const char* kUsage =
    "Usage: corvanet-board serve [options]\n"
    "Keeps a score board of runs proven by re-playing them with the game's code.\n"
    "\n"
    "  --db URL               the store: sqlite:PATH (default sqlite:board.db) or postgresql://...\n"
    "  --listen HOST:PORT     where to take HTTP (default 127.0.0.1:8019)\n"
    "  --metrics-listen HOST:PORT  where to answer /metrics, and only it (default 127.0.0.1:8020; off: nowhere)\n"
    "  --trusted-proxy ADDR   the proxy in front: the client's address is the last of its X-Forwarded-For\n"
    "  --web DIR              serve the web build in DIR at /play/\n"
    "  --verifiers N          re-plays at once (default 1; 0: only take and serve)\n"
    "  --threads N            answers made at once, each with its own store connection (default: the cores)\n"
    "  --allow-origin ORIGIN  an origin allowed to read the API cross-origin (repeatable)\n"
    "  --body-limit BYTES     largest request body (default 1048576)\n"
    "  --header-timeout S     seconds to read a request's header (default 3)\n"
    "  --read-timeout S       seconds to read a request's body (default 5)\n"
    "  --idle-timeout S       seconds a kept connection waits for its next request (default 5)\n"
    "  --max-connections N    connections at once (default 256)\n"
    "  --max-connections-per-address N  connections at once from one address (default 16)\n"
    "  --max-frames N         longest run re-played, in frames (default 1080000: 5 hours)\n"
    "  --max-queue N          runs waiting before new ones get 503 (default 1000)\n"
    "  --key-quota BYTES      bytes of replays one player key may have stored (default 67108864: 64 MiB)\n"
    "  --rate-address N       submissions a minute per address (default 30; 0: no limit)\n"
    "  --rate-key N           submissions a minute per player key (default 10; 0: no limit)\n"
    "  --burst N              submissions at once before the rates apply (default 10)\n"
    "  --verify-cpu S         CPU seconds a re-play may use (default 60)\n"
    "  --verify-memory MIB    address space of a re-play in MiB (default 1024; 0: no limit)\n"
    "  --lease S              seconds a verifier holds a run before another may take it (default 300)\n"
    "  --keep-rejected S      seconds a rejected run is kept before it is deleted (default 604800: 7 days)\n"
    "\n"
    "corvanet-board work --db URL [--verifiers N] [--lease S] [--max-frames N] [--verify-cpu S]\n"
    "                     [--verify-memory MIB] [--keep-rejected S]\n"
    "  only verifies the store's queued runs (default 1 verifier), until SIGTERM or SIGINT\n"
    "corvanet-board check [--max-frames N]   re-play one replay from standard input\n"
    "corvanet-board rebuild --db URL   make every board again from the verified runs\n";

struct ServeOptions {
  ServeOptions() { http.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }
  std::string db = "sqlite:board.db";
  int verifiers = 1;
  std::int64_t leaseSeconds = 300;
  std::int64_t keepRejectedSeconds = 7 * 24 * 60 * 60;
  HttpOptions http;
  ApiOptions api;
  VerifyLimits limits;
};

template <typename T>
bool Number(std::string_view text, T& value, T least, T most) {
  return ParseDecimal(text, value) && value >= least && value <= most;
}

bool ParseServe(std::span<const char* const> args, ServeOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (i + 1 == args.size()) {
      error = "option " + std::string(flag) + (flag.starts_with("--") ? " needs a value" : ": unexpected");
      return false;
    }
    const std::string_view value = args[++i];
    bool ok = true;
    if (flag == "--db") {
      options.db = value;
    } else if (flag == "--listen") {
      const std::size_t colon = value.rfind(':');
      ok = colon != std::string_view::npos && colon > 0 &&
           Number(value.substr(colon + 1), options.http.port, 1, 65535);
      if (ok) options.http.host = value.substr(0, colon);
    } else if (flag == "--metrics-listen") {
      const std::size_t colon = value.rfind(':');
      if (value == "off") {
        options.http.metricsPort = 0;
      } else {
        ok = colon != std::string_view::npos && colon > 0 &&
             Number(value.substr(colon + 1), options.http.metricsPort, 1, 65535);
        if (ok) options.http.metricsHost = value.substr(0, colon);
      }
    } else if (flag == "--trusted-proxy") {
      boost::system::error_code bad;
      const auto address = boost::asio::ip::make_address(std::string(value), bad);
      ok = !bad;
      if (ok) options.http.trustedProxy = address.to_string();
    } else if (flag == "--web") {
      options.api.webDir = value;
    } else if (flag == "--verifiers") {
      ok = Number(value, options.verifiers, 0, 256);
    } else if (flag == "--threads") {
      ok = Number(value, options.http.threads, 1, 256);
    } else if (flag == "--allow-origin") {
      options.api.allowOrigins.emplace_back(value);
    } else if (flag == "--body-limit") {
      ok = Number<std::int64_t>(value, options.http.bodyLimit, 1, 64 << 20);
    } else if (flag == "--read-timeout") {
      ok = Number(value, options.http.readSeconds, 1, 3600);
    } else if (flag == "--header-timeout") {
      ok = Number(value, options.http.headerSeconds, 1, 3600);
    } else if (flag == "--idle-timeout") {
      ok = Number(value, options.http.idleSeconds, 1, 3600);
    } else if (flag == "--max-connections") {
      ok = Number(value, options.http.maxConnections, 1, 100000);
    } else if (flag == "--max-connections-per-address") {
      ok = Number(value, options.http.maxPerAddress, 1, 100000);
    } else if (flag == "--max-frames") {
      ok = Number<std::int64_t>(value, options.api.maxFrames, 1, std::int64_t{1} << 40);
      options.limits.maxFrames = options.api.maxFrames;
    } else if (flag == "--max-queue") {
      ok = Number<std::int64_t>(value, options.api.maxQueued, 0, std::int64_t{1} << 40);
    } else if (flag == "--key-quota") {
      ok = Number<std::int64_t>(value, options.api.keyQuota, 0, std::int64_t{1} << 50);
    } else if (flag == "--rate-address") {
      int rate = 0;
      ok = Number(value, rate, 0, 1000000);
      options.api.submitsPerMinutePerAddress = rate;
    } else if (flag == "--rate-key") {
      int rate = 0;
      ok = Number(value, rate, 0, 1000000);
      options.api.submitsPerMinutePerKey = rate;
    } else if (flag == "--burst") {
      int burst = 0;
      ok = Number(value, burst, 1, 1000000);
      options.api.burst = burst;
    } else if (flag == "--verify-cpu") {
      ok = Number(value, options.limits.cpuSeconds, 1, 86400);
      options.limits.wallSeconds = options.limits.cpuSeconds * 2 + 10;
    } else if (flag == "--verify-memory") {
      ok = Number<std::int64_t>(value, options.limits.memoryMiB, 0, 1 << 20);
    } else if (flag == "--keep-rejected") {
      ok = Number<std::int64_t>(value, options.keepRejectedSeconds, 1, std::int64_t{1} << 40);
    } else if (flag == "--lease") {
      ok = Number<std::int64_t>(value, options.leaseSeconds, 1, 86400);
    } else {
      error = "unknown option '" + std::string(flag) + "'";
      return false;
    }
    if (!ok) {
      error = std::string(flag) + ": bad value '" + std::string(value) + "'";
      return false;
    }
  }
  return true;
}

// Verifiers: each takes the oldest queued run, re-plays it in a child and
// stores the verdict; woken when a run comes, and once a second regardless
// (for runs whose lease ended).
class Verifiers {
 public:
  Verifiers(Store& store, const ServeOptions& options, Counters& counters, std::string program)
      : store_(store), options_(options), counters_(counters), program_(std::move(program)) {}
  ~Verifiers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  void Start(int count) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  void Wake() { wake_.notify_one(); }
  // Called after each verdict is stored, before Start.
  void OnVerdict(std::function<void()> stored) { onVerdict_ = std::move(stored); }

 private:
  void Work() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (stopping_) return;
      }
      PurgeWhenDue();
      // A store that failed (logged where it failed) is asked again a second later.
      const Stored<std::optional<Job>> taken = store_.TakeJob(std::time(nullptr), options_.leaseSeconds);
      const std::optional<Job> job = taken.ok() ? *taken : std::nullopt;
      if (!job) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::seconds(1));
        continue;
      }
      const Verdict verdict = VerifyInChild(program_, job->replay, options_.limits);
      JobResult result;
      result.verified = verdict.verified;
      result.score = verdict.score;
      result.frames = verdict.frames;
      result.gameFrames = verdict.gameFrames;
      if (verdict.verified && verdict.start >= 0) result.start = verdict.start;
      result.stateHash = HashText(verdict.stateHash);
      if (verdict.verified) result.fingerprint = HashText(verdict.fingerprint);
      result.reasonCode = verdict.reasonCode;
      result.reason = verdict.reason;
      result.seconds = verdict.seconds;
      result.finished = std::time(nullptr);
      // Counted as re-played before it is stored, so that a reader who sees
      // the verdict sees it counted too.
      counters_.Verdict(verdict.verified, verdict.reasonCode, verdict.seconds);
      // The verdict is kept trying while the store is away; given up only
      // when stopping, and then the lease's end gives the run to another.
      while (!store_.FinishJob(job->id, result).ok()) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) return;
      }
      if (onVerdict_) onVerdict_();
      // One line per re-play, so that the log shows which worker did which run.
      std::fprintf(stderr, "corvanet-board: re-played run %s: %s\n", job->id.c_str(),
                   verdict.verified ? "verified" : verdict.reasonCode.c_str());
    }
  }
  // Rejected runs past --keep-rejected, and the boards of days, weeks and
  // months gone by, are deleted by whichever verifier comes by first once
  // the period is up: an hour, or the keeping time when shorter.
  void PurgeWhenDue() {
    const std::int64_t now = std::time(nullptr);
    {
      std::lock_guard lock(mutex_);
      if (now < nextPurge_) return;
      nextPurge_ = now + std::min<std::int64_t>(options_.keepRejectedSeconds, 3600);
    }
    // A store that failed has said why; the purge comes round again.
    const Stored<std::int64_t> purged = store_.PurgeRejected(now - options_.keepRejectedSeconds);
    if (purged.ok() && *purged > 0) {
      std::fprintf(stderr, "corvanet-board: purged %lld rejected run(s)\n", static_cast<long long>(*purged));
    }
    const Stored<std::int64_t> ended = store_.PurgeEndedBoards(now);
    if (ended.ok() && *ended > 0) {
      std::fprintf(stderr, "corvanet-board: purged %lld row(s) of ended boards\n", static_cast<long long>(*ended));
    }
  }
  static std::string HashText(std::uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(hash));
    return text;
  }

  Store& store_;
  const ServeOptions& options_;
  Counters& counters_;
  std::string program_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::int64_t nextPurge_ = 0;
  std::function<void()> onVerdict_;
  std::vector<std::thread> threads_;
};

std::string OwnProgram() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The options both commands share, then the store they name: 0, or the exit
// code (2 for options, 1 for a store that cannot be opened), said on stderr.
int OpenWithOptions(const char* command, std::span<const char* const> args, ServeOptions& options,
                    std::unique_ptr<Store>& store) {
  std::string error;
  if (!ParseServe(args, options, error)) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return 2;
  }
  // A connection for each answer being made, the health check and each
  // verifier, and one to spare.
  store = OpenStore(options.db, options.http.threads + 1 + options.verifiers + 1, error);
  if (!store) {
    std::fprintf(stderr, "corvanet-board: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Every request takes and frees the same few hundred kilobytes (answers,
// SQLite's statements and pages) on whichever thread serves it. By default
// glibc hands a thread's freed top of heap back to the kernel each time it
// passes 128 KiB, and takes it back on the next request: each return flushes
// the other cores' TLBs, which cost a player's page more CPU than its queries.
// Freed memory is kept up to 64 MiB per arena (a thread's arena is at most
// 64 MiB, so theirs is never handed back; the process peak is unchanged).
// Setting it stops glibc from raising its mmap threshold by itself, so that
// is set too: blocks up to 8 MiB come from the heap, not a map of their own.
void KeepFreedMemory() {
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
#endif
}

int RunServe(std::span<const char* const> args) {
  ServeOptions options;
  std::unique_ptr<Store> store;
  if (const int refused = OpenWithOptions("corvanet-board", args, options, store)) return refused;
  std::string error;
  // A client gone mid-answer, or a re-play that died before reading its
  // replay, is an error code, not the end of the server.
  signal(SIGPIPE, SIG_IGN);
  KeepFreedMemory();
  Counters counters;
  Verifiers verifiers(*store, options, counters, OwnProgram());
  Api api(*store, options.api, counters, [&verifiers] { verifiers.Wake(); });
  verifiers.OnVerdict([&api] { api.BoardChanged(); });
  verifiers.Start(options.verifiers);
  std::fprintf(stderr, "corvanet-board: serving on http://%s:%d/\n", options.http.host.c_str(), options.http.port);
  if (!Serve(options.http, api, counters, error)) {
    std::fprintf(stderr, "corvanet-board: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Verification only: no HTTP, the store shared with the `serve` instances.
int RunWork(std::span<const char* const> args) {
  ServeOptions options;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string_view flag = args[i];
    if (flag != "--db" && flag != "--verifiers" && flag != "--lease" && flag != "--max-frames" &&
        flag != "--verify-cpu" && flag != "--verify-memory" && flag != "--keep-rejected") {
      std::fprintf(stderr, "corvanet-board work: unknown option '%s'\n", args[i]);
      return 2;
    }
  }
  std::unique_ptr<Store> store;
  if (const int refused = OpenWithOptions("corvanet-board work", args, options, store)) return refused;
  if (options.verifiers < 1) {
    std::fprintf(stderr, "corvanet-board work: --verifiers must be at least 1\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  // The stop signals are waited for here, not handled: every thread inherits
  // them blocked, so the verifiers finish the run at hand before the exit.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  Counters counters;
  Verifiers verifiers(*store, options, counters, OwnProgram());
  verifiers.Start(options.verifiers);
  std::fprintf(stderr, "corvanet-board: %d verifier(s) at work\n", options.verifiers);
  int signalNumber = 0;
  sigwait(&stop, &signalNumber);
  return 0;
}

// Every board made again from the verified runs: after a change to how runs
// are ranked, or to check the live updates.
int RunRebuild(std::span<const char* const> args) {
  if (args.size() != 2 || std::string_view(args[0]) != "--db") {
    std::fputs("Usage: corvanet-board rebuild --db URL\n", stderr);
    return 2;
  }
  ServeOptions options;
  std::unique_ptr<Store> store;
  if (const int refused = OpenWithOptions("corvanet-board rebuild", args, options, store)) return refused;
  if (!store->Rebuild().ok()) return 1;
  std::fprintf(stderr, "corvanet-board: every board made again from the verified runs\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
  if (args.empty() || std::string_view(args[0]) == "--help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string_view command = args[0];
  if (command == "serve") return RunServe(args.subspan(1));
  if (command == "work") return RunWork(args.subspan(1));
  if (command == "rebuild") return RunRebuild(args.subspan(1));
  if (command == "check") {
    std::int64_t maxFrames = 5 * 60 * 60 * 60;
    if (args.size() == 3 && std::string_view(args[1]) == "--max-frames" && ParseDecimal(args[2], maxFrames)) {
      return RunCheckCommand(maxFrames);
    }
    if (args.size() == 1) return RunCheckCommand(maxFrames);
  }
  std::fputs(kUsage, stderr);
  return 2;
}
