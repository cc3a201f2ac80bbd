// The shape of the events output, and runs repeating byte for byte.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/sim_process.h"

namespace {

using nlohmann::json;
using simtest::JsonLines;
using simtest::Sandbox;

// Without `--draws`, every call in the events must have one of these names.
const std::set<std::string> kSoundCalls = {"PlayEffect", "PlayTune", "StopTune"};
// The calls `--draws` adds. They are used both to allow them and to strip them out again below.
const std::set<std::string> kDrawCalls = {"ClearBackBuffer", "PresentFrame",  "DrawPicture",
                                          "DrawPictureRotated", "FillBox", "FillDisc",
                                          "SetBlendAlpha",   "SetTint"};

// A script that starts a game and moves and fires in it, so that the events
// hold whatever sounds and drawings the game makes by now.
const char* const kScript = "2 -\n1 Z\n30 Z\n1 -\n20 RU\n10 XD\n40 ZL\n5 -\n1 Q\n10 -\n";

// Fixed seed 12345. `--events -` sends the lines to standard output, which is returned. Extra
// arguments go last. The exit code is only an EXPECT, so the caller still gets whatever was
// printed.
std::string Events(const Sandbox& box, std::vector<std::string> extra) {
  std::vector<std::string> args = {"--input", "script.txt", "--seed", "12345", "--events", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto outcome = box.Run(args);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  return outcome.out;
}

// Each line must hold exactly the two keys `frame` and `calls`, and `frame` must equal the line's
// position, so frames count up from 0 with no gaps.
void ExpectWellFormed(const std::vector<json>& lines, const std::set<std::string>& allowed) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const json& line = lines[i];
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(line.size(), 2u);
    EXPECT_EQ(line["frame"], i);
    ASSERT_TRUE(line["calls"].is_array());
    for (const json& call : line["calls"]) {
      ASSERT_TRUE(call.is_array() && !call.empty() && call[0].is_string()) << call;
      EXPECT_TRUE(allowed.contains(call[0].get<std::string>())) << call;
    }
  }
}

TEST(Events, WithoutDrawsHoldOnlySoundCalls) {
  Sandbox box;
  box.Write("script.txt", kScript);
  const auto lines = JsonLines(Events(box, {}));
  // The script's counts add up to 120: 2+1+30+1+20+10+40+5+1+10.
  ASSERT_EQ(lines.size(), 120u);
  ExpectWellFormed(lines, kSoundCalls);
}

TEST(Events, WithDrawsEachFrameIsClearedFirstAndPresentedLast) {
  Sandbox box;
  box.Write("script.txt", kScript);
  std::set<std::string> allowed = kSoundCalls;
  allowed.insert(kDrawCalls.begin(), kDrawCalls.end());
  const auto lines = JsonLines(Events(box, {"--draws"}));
  ASSERT_EQ(lines.size(), 120u);
  ExpectWellFormed(lines, allowed);
  for (const json& line : lines) {
    const json& calls = line["calls"];
    // With a single call, front and back would be the same call and could not be both the clear
    // and the present.
    ASSERT_GE(calls.size(), 2u) << line;
    EXPECT_EQ(calls.front(), json::array({"ClearBackBuffer"})) << line["frame"];
    EXPECT_EQ(calls.back(), json::array({"PresentFrame"})) << line["frame"];
  }
}

TEST(Events, DrawsAddDrawingCallsAndChangeNothingElse) {
  Sandbox box;
  box.Write("script.txt", kScript);
  const auto plain = JsonLines(Events(box, {}));
  auto drawn = JsonLines(Events(box, {"--draws"}));
  // Removes the drawing calls and keeps sound calls in their order, so equality with the plain run
  // shows that `--draws` changes neither sounds nor frame count.
  for (json& line : drawn) {
    json sounds = json::array();
    for (const json& call : line["calls"]) {
      if (!kDrawCalls.contains(call[0].get<std::string>())) sounds.push_back(call);
    }
    line["calls"] = sounds;
  }
  EXPECT_EQ(drawn, plain);
}

TEST(Events, FileAndStandardOutputGetTheSameLines) {
  Sandbox box;
  box.Write("script.txt", kScript);
  const std::string toStdout = Events(box, {"--draws"});
  const auto outcome =
      box.Run({"--input", "script.txt", "--seed", "12345", "--draws", "--events", "e.jsonl"});
  ASSERT_EQ(outcome.exitCode, 0);
  // The file must match standard output byte for byte, including line endings.
  EXPECT_EQ(box.Read("e.jsonl"), toStdout);
}

TEST(Determinism, SameArgumentsGiveIdenticalBytes) {
  Sandbox box;
  box.Write("script.txt", kScript);
  box.Write("state.json", R"({"playerX": 300.5, "EnemyPool": [{"slot": 3, "kind": 2, "hp": 5}]})");
  const std::vector<std::string> args = {"--seed",   "99",        "--input", "script.txt",
                                         "--state",  "state.json", "--draws", "--dump",
                                         "dump.json", "--events",  "events.jsonl"};
  ASSERT_EQ(box.Run(args).exitCode, 0);
  const std::string dump = box.Read("dump.json");
  const std::string events = box.Read("events.jsonl");
  // Longer leftovers in the way must be replaced, not overwritten in part.
  box.Write("dump.json", dump + dump);
  box.Write("events.jsonl", events + events);
  // Running again over the doubled files: an output written without truncating would keep the
  // doubled tail and fail the checks below.
  ASSERT_EQ(box.Run(args).exitCode, 0);
  EXPECT_EQ(box.Read("dump.json"), dump);
  EXPECT_EQ(box.Read("events.jsonl"), events);
  // Guards against the comparison passing trivially on an empty events file.
  EXPECT_FALSE(events.empty());
}

}  // namespace
