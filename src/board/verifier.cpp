#include "board/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// "verified SCORE FRAMES HASH START GAMEFRAMES" or "rejected CODE SCORE FRAMES HASH REASON".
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
    in >> verdict.start >> gameFrames;
    verdict.gameFrames = gameFrames;
    if (!in) return Rejected("crashed", "the re-play ended without a verdict");
  } else {
    verdict.reasonCode = code;
    std::getline(in >> std::ws, verdict.reason);
  }
  return verdict;
}

}  // namespace

Verdict VerifyInChild(const std::string& program, const std::string& replayText,
                      const VerifyLimits& limits) {
  const auto started = std::chrono::steady_clock::now();
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) return Rejected("internal", "no pipe for the re-play");
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return Rejected("internal", "no pipe for the re-play");
  }
  // Everything the child needs is ready before fork: after it, in a process
  // with threads, only async-signal-safe calls are allowed until exec.
  const std::string frames = std::to_string(limits.maxFrames);
  const char* argv[] = {program.c_str(), "check", "--max-frames", frames.c_str(), nullptr};
  const rlimit cpu = {static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds)};
  const rlim_t bytes = static_cast<rlim_t>(limits.memoryMiB) * 1024 * 1024;
  const rlimit memory = {bytes, bytes};
  const pid_t child = fork();
  if (child == 0) {
    if (setrlimit(RLIMIT_CPU, &cpu) != 0 || (limits.memoryMiB > 0 && setrlimit(RLIMIT_AS, &memory) != 0) ||
        dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0) {
      _exit(127);
    }
    // Nothing of the server (its sockets, its database) is the re-play's.
    close_range(3, ~0u, 0);
    execv(program.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  if (child < 0) {
    close(input[1]);
    close(output[0]);
    return Rejected("internal", "no process for the re-play");
  }
  // The child reads the whole replay before it writes a byte, so writing
  // first and reading after cannot deadlock.
  WriteAll(input[1], replayText.data(), replayText.size());
  close(input[1]);
  std::string line;
  const auto deadline = started + std::chrono::seconds(limits.wallSeconds);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd ready = {output[0], POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      timedOut = polled == 0;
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
  if (timedOut) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  Verdict verdict;
  if (timedOut) {
    verdict = Rejected("time", "the re-play took longer than " + std::to_string(limits.wallSeconds) + " s");
  } else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
    verdict = Rejected("cpu", "the re-play used more than " + std::to_string(limits.cpuSeconds) +
                                  " s of CPU time");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExit) {
    verdict = Rejected("memory", limits.memoryMiB > 0 ? "the re-play needed more than " +
                                                             std::to_string(limits.memoryMiB) + " MiB of memory"
                                                       : std::string("the re-play ran out of memory"));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    verdict = Rejected("crashed", "the re-play stopped without a verdict (out of memory or a fault)");
  } else {
    verdict = ParseVerdict(line.substr(0, line.find('\n')));
  }
  verdict.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return verdict;
}

int RunCheckCommand(std::int64_t maxFrames) {
  std::set_new_handler(OutOfMemory);
  const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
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
  int start = -1;
  const ReplayRun run = RunReplay(replay, maxFrames, &start);
  // The game's own time: from the frame that started it to the one that ended it.
  const std::int64_t gameFrames =
      run.gameStarts.empty() ? 0 : (run.gameEnds.empty() ? run.framesRun : run.gameEnds.back() + 1) - run.gameStarts.front();
  const std::string mismatch = FirstMismatch(replay.header, run);
  const std::string hash = HashText(run.stateHash);
  if (mismatch.empty()) {
    std::printf("verified %d %lld %s %d %lld\n", run.score, static_cast<long long>(run.framesRun), hash.c_str(), start,
                static_cast<long long>(gameFrames));
  } else {
    std::printf("rejected %s %d %lld %s %s\n", ReasonCode(mismatch).c_str(), run.score,
                static_cast<long long>(run.framesRun), hash.c_str(), mismatch.c_str());
  }
  return 0;
}
