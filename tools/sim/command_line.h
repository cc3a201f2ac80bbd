// The whole simulator behind its command line, for main() and nothing else.
#pragma once

#include <span>

namespace sim {

// Exit codes.
constexpr int kExitRan = 0;          // a run completed (or --help)
constexpr int kExitWriteFailed = 1;  // the run happened but an output was lost
constexpr int kExitMismatch = 1;     // --verify: the run differs from the replay's header
constexpr int kExitBadInput = 2;     // nothing ran and nothing was written

// Parses the arguments after the program's name, checks every input, opens
// the outputs, runs and writes. Problems go to standard error as one line.
int RunCommandLine(std::span<const char* const> args);

}  // namespace sim
