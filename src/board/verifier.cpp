#include "board/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>

#include "board/replay_run.h"
#include "replay/replay_verdict.h"

namespace {

// The child's exit status when an allocation fails: the memory limit is what
// stopped it, and the server says so instead of calling it a crash.
constexpr int kOutOfMemoryExit = 3;

// The child's open files: the loader's, the standard three, a few spare.
constexpr rlim_t kChildFiles = 16;

// The child's exit status when its system-call filter cannot be set.
constexpr int kNoFilterExit = 4;

// From here on the process may compute and write its verdict, nothing else:
// memory for the game's tables, standard output, and its end. Anything
// else kills it with SIGSYS, which the server reports as such. False when
// the filter cannot be set.
bool ComputeOnly() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own work at exit (stopping threads, reading /proc) is
  // no re-play's: their builds check the game, not the filter.
  return true;
#else
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) return false;
  bool ok = true;
  const auto allow = [&](int call, unsigned count = 0, scmp_arg_cmp argument = {}) {
    ok = ok && (count == 0 ? seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0)
                           : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, count, argument)) == 0;
  };
  // Memory, never executable.
  allow(SCMP_SYS(brk));
  allow(SCMP_SYS(munmap));
  allow(SCMP_SYS(mremap));
  allow(SCMP_SYS(madvise));
  allow(SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  allow(SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  // The verdict, on standard output only.
  allow(SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 1));
  // Its end, and what a C++ runtime may ask for on the way.
  allow(SCMP_SYS(exit_group));
  allow(SCMP_SYS(exit));
  allow(SCMP_SYS(rt_sigreturn));
  allow(SCMP_SYS(futex));
  allow(SCMP_SYS(clock_gettime));
  allow(SCMP_SYS(getrandom));
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
#endif
}

// Installed before the child reads a byte: an allocation refused under the
// memory limit ends the re-play at once, whatever was asking.
void OutOfMemory() { _exit(kOutOfMemoryExit); }

// The first words of a mismatch, as a label for metrics.
std::string ReasonCode(const std::string& mismatch) {
  constexpr struct {
    const char* prefix;
    const char* code;
  } kCodes[] = {{"checkpoint", "checkpoint"}, {"frames:", "frames"},     {"first frame", "first-frame"},
                {"frame ", "game-end"},       {"score:", "score"},       {"state hash", "state-hash"}};
  for (const auto& c : kCodes) {
    if (mismatch.starts_with(c.prefix)) return c.code;
  }
  return "mismatch";
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

Verdict Rejected(const char* code, std::string reason) {
  Verdict verdict;
  verdict.reasonCode = code;
  verdict.reason = std::move(reason);
  return verdict;
}

// "verified SCORE FRAMES HASH START GAMEFRAMES FINGERPRINT" or "rejected CODE SCORE FRAMES HASH REASON".
Verdict ParseVerdict(const std::string& line) {
  std::istringstream in(line);
  std::string word, code, hash;
  Verdict verdict;
  in >> word;
  if (word == "rejected") in >> code;
  long long frames = 0;
  in >> verdict.score >> frames >> hash;
  verdict.frames = frames;
  if (!in || (word != "verified" && word != "rejected") || hash.size() != 18) {
    return Rejected("crashed", "the re-play ended without a verdict");
  }
  verdict.stateHash = std::stoull(hash.substr(2), nullptr, 16);
  verdict.verified = word == "verified";
  if (verdict.verified) {
    long long gameFrames = 0;
    std::string fingerprint;
    in >> verdict.start >> gameFrames >> fingerprint;
    verdict.gameFrames = gameFrames;
    if (!in || fingerprint.size() != 18) return Rejected("crashed", "the re-play ended without a verdict");
    verdict.fingerprint = std::stoull(fingerprint.substr(2), nullptr, 16);
  } else {
    verdict.reasonCode = code;
    std::getline(in >> std::ws, verdict.reason);
  }
  return verdict;
}

}  // namespace

namespace {

// How one child ended, before it is read as a verdict.
struct ChildEnd {
  bool started = false;   // false: no pipe or no process, `internal`
  bool timedOut = false;  // killed by us at the wall-time limit
  int status = 0;         // from wait4
  double cpuSeconds = 0;  // the child's user and system time
  std::string line;       // what it wrote, up to its first newline
};

ChildEnd RunChild(const std::string& program, const std::string& replayText, const VerifyLimits& limits) {
  ChildEnd end;
  const auto started = std::chrono::steady_clock::now();
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) return end;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return end;
  }
  // Everything the child needs is ready before fork: after it, in a process
  // with threads, only async-signal-safe calls are allowed until exec.
  const std::string frames = std::to_string(limits.maxFrames);
  const char* argv[] = {program.c_str(), "check", "--max-frames", frames.c_str(), nullptr};
  // Nothing of the server's environment (a database password among it).
  const char* envp[] = {nullptr};
  // At the soft limit the child gets SIGXCPU, which ends it and names the
  // cause; the hard limit a second later is only for a child that would not
  // end, so that a SIGKILL short of it is never taken for the CPU limit.
  const rlimit cpu = {static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1};
  const rlim_t bytes = static_cast<rlim_t>(limits.memoryMiB) * 1024 * 1024;
  const rlimit memory = {bytes, bytes};
  // Enough descriptors for the loader and the three standard ones; no file
  // may grow (its verdict goes to a pipe); no process or thread of its own.
  const rlimit files = {kChildFiles, kChildFiles};
  const rlimit none = {0, 0};
  const pid_t child = fork();
  if (child == 0) {
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || (limits.memoryMiB > 0 && setrlimit(RLIMIT_AS, &memory) != 0) ||
        setrlimit(RLIMIT_FSIZE, &none) != 0 || setrlimit(RLIMIT_NPROC, &none) != 0 || chdir("/") != 0 ||
        dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0) {
      _exit(127);
    }
    // Nothing of the server (its sockets, its database) is the re-play's.
    close_range(3, ~0u, 0);
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(127);
    execve(program.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  if (child < 0) {
    close(input[1]);
    close(output[0]);
    return end;
  }
  end.started = true;
  // The child reads the whole replay before it writes a byte, so writing
  // first and reading after cannot deadlock.
  WriteAll(input[1], replayText.data(), replayText.size());
  close(input[1]);
  std::string& line = end.line;
  const auto deadline = started + std::chrono::seconds(limits.wallSeconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      end.timedOut = true;
      break;
    }
    pollfd ready = {output[0], POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      end.timedOut = polled == 0;
      break;
    }
    char buffer[4096];
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // One line is all a verdict is; more is a fault of the child.
    if (line.size() < 8192) line.append(buffer, static_cast<std::size_t>(got));
  }
  close(output[0]);
  if (end.timedOut) kill(child, SIGKILL);
  rusage usage{};
  while (wait4(child, &end.status, 0, &usage) < 0 && errno == EINTR) {
  }
  end.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  line = line.substr(0, line.find('\n'));
  return end;
}

// A signal's name for a reason a player reads.
std::string SignalName(int number) {
  const char* abbreviation = sigabbrev_np(number);
  return abbreviation != nullptr ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(number);
}

}  // namespace

Verdict VerifyInChild(const std::string& program, const std::string& replayText,
                      const VerifyLimits& limits) {
  const auto started = std::chrono::steady_clock::now();
  ChildEnd end;
  // A child killed from outside (the out-of-memory killer, an operator's
  // kill) says nothing of the run: it is re-played once more before the
  // signal is taken as the run's doing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    end = RunChild(program, replayText, limits);
    const bool killed = end.started && !end.timedOut && WIFSIGNALED(end.status);
    const bool cpuLimit = killed && (WTERMSIG(end.status) == SIGXCPU ||
                                     (WTERMSIG(end.status) == SIGKILL && end.cpuSeconds >= limits.cpuSeconds));
    if (!killed || cpuLimit) break;
  }
  Verdict verdict;
  const int status = end.status;
  if (!end.started) {
    verdict = Rejected("internal", "no process for the re-play");
  } else if (end.timedOut) {
    verdict = Rejected("time", "the re-play took longer than " + std::to_string(limits.wallSeconds) + " s");
  } else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU ||
                                     (WTERMSIG(status) == SIGKILL && end.cpuSeconds >= limits.cpuSeconds))) {
    verdict = Rejected("cpu", "the re-play used more than " + std::to_string(limits.cpuSeconds) +
                                  " s of CPU time");
  } else if (WIFSIGNALED(status)) {
    const int number = WTERMSIG(status);
    verdict = Rejected("signal", "the re-play was killed by " + SignalName(number) +
                                     (number == SIGSYS ? " (a system call its filter forbids)" : "") +
                                     ", twice");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilterExit) {
    verdict = Rejected("internal", "the re-play's system-call filter could not be set");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExit) {
    verdict = Rejected("memory", limits.memoryMiB > 0 ? "the re-play needed more than " +
                                                             std::to_string(limits.memoryMiB) + " MiB of memory"
                                                       : std::string("the re-play ran out of memory"));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    verdict = Rejected("crashed", "the re-play stopped without a verdict (exit status " +
                                      std::to_string(WEXITSTATUS(status)) + ")");
  } else {
    verdict = ParseVerdict(end.line);
  }
  verdict.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return verdict;
}

int RunCheckCommand(std::int64_t maxFrames) {
  std::set_new_handler(OutOfMemory);
  // The verdict's buffer is given now: stdio would otherwise ask the system
  // about standard output at the first printf, past the filter below.
  static char verdictBuffer[16384];
  std::setvbuf(stdout, verdictBuffer, _IOFBF, sizeof verdictBuffer);
  const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (!ComputeOnly()) return kNoFilterExit;
  Replay replay;
  std::string error;
  if (!ParseReplay(text, "replay", replay, error)) {
    std::printf("rejected damaged 0 0 0x0000000000000000 %s\n", error.c_str());
    return 0;
  }
  if (replay.script.Length() > maxFrames || replay.header.frames > maxFrames) {
    std::printf("rejected too-long 0 0 0x0000000000000000 the run is longer than %lld frames\n",
                static_cast<long long>(maxFrames));
    return 0;
  }
  GameFacts facts;
  const ReplayRun run = RunReplay(replay, maxFrames, &facts);
  // The game's own time: from the frame that started it to the one that ended it.
  const std::int64_t gameFrames =
      run.gameStarts.empty() ? 0 : (run.gameEnds.empty() ? run.framesRun : run.gameEnds.back() + 1) - run.gameStarts.front();
  const std::string mismatch = FirstMismatch(replay.header, run);
  const std::string hash = HashText(run.stateHash);
  if (mismatch.empty()) {
    std::printf("verified %d %lld %s %d %lld %s\n", run.score, static_cast<long long>(run.framesRun), hash.c_str(),
                facts.start, static_cast<long long>(gameFrames), HashText(facts.fingerprint).c_str());
  } else {
    std::printf("rejected %s %d %lld %s %s\n", ReasonCode(mismatch).c_str(), run.score,
                static_cast<long long>(run.framesRun), hash.c_str(), mismatch.c_str());
  }
  return 0;
}
