// Verifying a submitted run: its replay re-played by the game's code in a
// child process of its own, under CPU-time and memory limits, so that no
// replay can hang, exhaust or crash the server.
#pragma once

#include <cstdint>
#include <string>

struct VerifyLimits {
  std::int64_t maxFrames = 5 * 60 * 60 * 60;  // 5 hours of play at 60 frames a second
  int cpuSeconds = 60;                         // RLIMIT_CPU of the child
  std::int64_t memoryMiB = 1024;               // RLIMIT_AS of the child; 0: none
  int wallSeconds = 120;                       // killed after this long, whatever it does
};

struct Verdict {
  bool verified = false;
  int score = 0;                 // computed by the re-play, never the header's
  std::int64_t frames = 0;       // frames the re-play ran
  std::uint64_t stateHash = 0;   // StateHash of the re-play's final state
  int start = -1;                // verified: the progress the game started at, as the re-play ran it
  std::int64_t gameFrames = 0;   // verified: the game's own frames, from its start to its end
  std::uint64_t fingerprint = 0; // verified: GameFacts::fingerprint, what finds the same game sent again
  std::string reasonCode;        // rejected: a short word for metrics ("score", "cpu", "memory", ...)
  std::string reason;            // rejected: one line for the player
  double seconds = 0;            // wall time of the whole verification
};

// Runs `program check --max-frames N` (this program) with the replay on its
// standard input and reads its verdict.
Verdict VerifyInChild(const std::string& program, const std::string& replayText,
                      const VerifyLimits& limits);

// The child's side: reads a replay from standard input, re-plays it and
// writes one verdict line to standard output. Returns the exit status; an
// allocation refused under the memory limit exits at once with a status of
// its own, which VerifyInChild reports as the reason "memory".
int RunCheckCommand(std::int64_t maxFrames);
