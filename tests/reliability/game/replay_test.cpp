// Recorded games replayed through the simulator binary: the same seed and
// script give byte-identical --dump and --events output on every run, in
// every build (the normal one and the sanitizer one check the same hashes),
// and the final state is the one recorded when the replay was made.
//
// The hashes change whenever a rule of the game changes on purpose. Then the
// failure message gives the new values to copy into kReplays below, after
// checking that the change in behaviour was meant. Each game is recorded
// twice: by the C library's maths, as it was recorded before the game had
// its own (these hashes never change with the maths, only with the rules),
// and by the game's own.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "record_text.h"
#include "sim/sim_process.h"
#include "support/fnv1a.h"

namespace {

namespace fs = std::filesystem;
using simtest::Sandbox;

struct Replay {
  const char* name;  // replays/NAME.script
  const char* maths;  // --maths
  std::uint32_t seed;
  bool draws;        // events with the drawing calls too
  std::uint64_t dumpHash;
  std::uint64_t eventsHash;
};

// The scripts say what each game does.
const Replay kReplays[] = {
    {"top_band_by_hand", "libc", 5, true, 0xe0b50e201b498c9c, 0x46875858e0f04866},
    {"first_games", "libc", 25, false, 0xb7de9a32492b014d, 0x032580ab103f1d0b},
    {"every_band", "libc", 27, false, 0x594357f31ffac2b3, 0x9e97f06942afd58f},
    {"long_session", "libc", 22, false, 0x2e8013ab7408541d, 0x40e502a25b053db3},
    // No sine, cosine or arctangent in these four games rounds otherwise by
    // the game's own functions than by this machine's C library, so their
    // hashes are the same; random games part now and then (tests/web).
    {"top_band_by_hand", "game", 5, true, 0xe0b50e201b498c9c, 0x46875858e0f04866},
    {"first_games", "game", 25, false, 0xb7de9a32492b014d, 0x032580ab103f1d0b},
    {"every_band", "game", 27, false, 0x594357f31ffac2b3, 0x9e97f06942afd58f},
    {"long_session", "game", 22, false, 0x2e8013ab7408541d, 0x40e502a25b053db3},
};

std::string Hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
  return text;
}

struct Outputs {
  std::string dump, events, record;
};

// A lost game leaves the record in the working folder.
using testsupport::kRecordName;

Outputs RunReplay(const Replay& replay) {
  Sandbox sandbox;
  std::vector<std::string> args = {"--seed",  std::to_string(replay.seed),
                                   "--input", (fs::path(CORVANET_REPLAY_DIR) / (std::string(replay.name) + ".script")).string(),
                                   "--dump",  "dump.json",
                                   "--events", "events.jsonl",
                                   "--maths", replay.maths};
  if (replay.draws) args.push_back("--draws");
  const simtest::Outcome outcome = sandbox.Run(args);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  Outputs out;
  out.dump = sandbox.Read("dump.json");
  out.events = sandbox.Read("events.jsonl");
  if (sandbox.Exists(kRecordName)) out.record = sandbox.Read(kRecordName);
  return out;
}

void PrintTo(const Replay& replay, std::ostream* out) {
  *out << replay.name << " by " << replay.maths << ", seed " << replay.seed;
}

class Replays : public ::testing::TestWithParam<Replay> {};

TEST_P(Replays, GiveTheSameBytesEveryRunAndTheRecordedFinalState) {
  const Replay& replay = GetParam();
  const Outputs first = RunReplay(replay);
  const Outputs second = RunReplay(replay);
  ASSERT_FALSE(first.dump.empty());
  ASSERT_FALSE(first.events.empty());
  EXPECT_TRUE(first.dump == second.dump) << "the final state differs between two runs";
  EXPECT_TRUE(first.events == second.events) << "the events differ between two runs";
  EXPECT_TRUE(first.record == second.record) << "the record files differ between two runs";

  const std::uint64_t dumpHash = testsupport::Fnv1a(first.dump);
  const std::uint64_t eventsHash = testsupport::Fnv1a(first.events);
  const std::string now = "{\"" + std::string(replay.name) + "\", \"" + replay.maths + "\", " +
                          std::to_string(replay.seed) + ", " +
                          (replay.draws ? "true" : "false") + ", " + Hex(dumpHash) + ", " +
                          Hex(eventsHash) + "}";
  EXPECT_EQ(dumpHash, replay.dumpHash) << "the final state is not the recorded one; now: " << now;
  EXPECT_EQ(eventsHash, replay.eventsHash) << "the events are not the recorded ones; now: " << now;
}

INSTANTIATE_TEST_SUITE_P(Recorded, Replays, ::testing::ValuesIn(kReplays),
                         [](const ::testing::TestParamInfo<Replay>& tested) {
                           return std::string(tested.param.name) + "_" + tested.param.maths;
                         });

}  // namespace
