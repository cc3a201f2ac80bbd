// Runs for the board's tests: one played by the simulator under a fixed key,
// and any number of distinct runs made from it, each signed under that key
// with keys of its own (so none is a copy of another), for tests that need
// many submissions and not their verdicts.
#pragma once

#include <string>
#include <vector>

#include "replay/signing.h"

namespace boardtest {

// The key whose seed is 32 bytes of `digit`, as in a key file of 64 such hex digits.
PlayerKey FixedKey(char digit);

// A run of the simulator with seed 11 under `keyHex` (a key file's 64 hex digits).
std::string SimulatedRun(const std::string& keyHex, const std::string& script);

// `count` replays made from `base` (signed by `key`): each with `padRuns`
// taps and a wait of its own after the base's keys, its frames its own, so
// each is a distinct run `padRuns` lines longer than the base.
std::vector<std::string> DistinctRuns(const std::string& base, const PlayerKey& key, int count, int padRuns);

}  // namespace boardtest
