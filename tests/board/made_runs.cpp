/*
 * Builds runs for the board's tests: FixedKey derives a player key from a seed filled with one
 * byte, SimulatedRun plays a script in a simulator sandbox and returns its last replay, and
 * DistinctRuns parses a base replay and re-signs copies of it under a key, each lengthened by a
 * final wait of its own.
 */
#include "board/made_runs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "replay/replay_text.h"
#include "sim/sim_process.h"

namespace boardtest {

PlayerKey FixedKey(char digit) {
  // Each seed byte is `digit` itself, so FixedKey(0x11) matches a key file of sixty-four '1' hex
  // digits.
  std::array<std::uint8_t, kKeySeedSize> seed{};
  seed.fill(static_cast<std::uint8_t>(digit));
  PlayerKey key;
  EXPECT_TRUE(PlayerKeyFromSeed(seed, key));
  return key;
}

std::string SimulatedRun(const std::string& keyHex, const std::string& script) {
  simtest::Sandbox box;
  box.Write("p.key", keyHex + "\n");
  chmod((box.Path() / "p.key").c_str(), 0600);
  box.Write("s.txt", script);
  const auto run = box.Run({"--key", "p.key", "--seed", "11", "--input", "s.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return box.Read("replays/last.replay");
}

std::vector<std::string> DistinctRuns(const std::string& base, const PlayerKey& key, int count, int padRuns) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(base, "base", replay, error)) << error;
  std::vector<std::string> runs;
  for (int i = 0; i < count; ++i) {
    Replay made = replay;
    // Pad taps alternate: even ones press kPadZ for a frame, odd ones press nothing.
    for (int tap = 0; tap < padRuns; ++tap) made.script.runs.push_back({1, {tap % 2 == 0 ? kPadZ : 0u, false, false}});
    // A wait of i + 1 frames, so copy 0 waits 1 and copy 4 waits 5, making no two copies alike.
    made.script.runs.push_back({i + 1, {}});
    made.header.frames = made.script.Length();
    // The checkpoint count follows the new length, one per whole kCheckpointFrames, rounding down.
    made.header.checkpoints.resize(static_cast<std::size_t>(made.header.frames / kCheckpointFrames));
    runs.push_back(SignedReplayText(made.header, made.script, key));
  }
  return runs;
}

}  // namespace boardtest
