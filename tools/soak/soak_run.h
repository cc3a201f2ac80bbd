// A long run of random games over the simulator, seed after seed, checking
// the state after every frame and the record file after every lost game.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "soak/soak_checks.h"
#include "soak/soak_player.h"

namespace soak {

struct SoakOptions {
  std::int64_t frames = 1'000'000;       // in all, over every session
  std::uint32_t firstSeed = 1;           // sessions use firstSeed, firstSeed + 1, ...
  std::int64_t sessionFrames = 50'000;   // frames per session (one seed)
  int fillEvery = 4000;                  // pools driven full about once in this many
                                         // frames of play; 0 never
  std::string scriptPath;                // where to write the inputs used, or "";
                                         // a run that writes them changes no state
                                         // from outside, so that they replay it
};

struct SoakReport {
  std::int64_t frames = 0;
  std::int64_t sessions = 0;
  std::int64_t gamesStarted = 0;
  std::array<std::int64_t, kStartingBands> gamesByBand{};
  std::int64_t gamesLost = 0;   // ended by the last life, so offered to the record
  std::int64_t gamesQuit = 0;   // left from the pause
  std::int64_t pauses = 0;
  std::int64_t fills = 0;
  std::int64_t longGames = 0;  // games given spare lives at their start
  std::int64_t framesAtTopProgress = 0;  // frames played at progress 5000
  PoolCounts peak{};                         // most live slots a frame started with
  std::array<std::int64_t, 4> framesFull{};  // frames that started with the pool full
  int bestScore = -1;                    // best score of a lost game, -1 none
  int mostExtends = 0;
  std::string failure;                   // the first problem found, "" if none

  bool Passed() const { return failure.empty(); }
};

// Runs in the working folder, where the lost games leave their record file;
// the caller picks a folder of the run's own. Stops at the first problem.
SoakReport RunSoak(const SoakOptions& options);

// The report as a few lines of text.
void PrintReport(const SoakReport& report, std::ostream& out);

}  // namespace soak
