// How many frames run, and what is held during them: --frames, the input
// script and its letters, and the ends brought by Escape and a closed window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/sim_process.h"

namespace {

using nlohmann::json;
using simtest::JsonLines;
using simtest::Sandbox;

// The seven flags a script letter can set. Every test checks all of them in each dump, so a key
// held by mistake shows up.
const char* const kHeldFlags[] = {"upHeld", "downHeld", "leftHeld", "rightHeld",
                                  "zHeld",  "xHeld",    "qHeld"};

// One row of the frame-count table. A script of nullptr passes no --input, and "-" reads the
// script from standard input, which is given in `input`. frames is the number of event lines
// expected.
struct FrameCountCase {
  const char* name;
  const char* script;  // nullptr: no --input
  std::vector<std::string> extra;
  const char* input;  // what standard input holds
  std::size_t frames;
};

TEST(FrameCount, FollowsFramesOptionElseScriptLength) {
  // In the comments case only "2 Z" and "1 -" count, 2 + 1 = 3 frames; the "#" in "1 -#x" starts a
  // comment even with no space before it.
  const FrameCountCase cases[] = {
      {"nothing given runs no frame", nullptr, {}, "", 0},
      {"frames without a script", nullptr, {"--frames", "3"}, "", 3},
      {"script length", "3 -\n2 Z\n", {}, "", 5},
      {"comments and blank lines count nothing", "# intro\n\n2 Z # held\n   \n1 -#x\n", {}, "", 3},
      {"frames cut the script short", "3 -\n2 Z\n", {"--frames", "2"}, "", 2},
      {"frames run past the script", "1 Z\n", {"--frames", "4"}, "", 4},
      {"frames 0 with a script", "5 Z\n", {"--frames", "0"}, "", 0},
      {"script from standard input", "-", {}, "2 U\n1 -\n", 3},
  };
  for (const FrameCountCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    std::vector<std::string> args = {"--events", "events.jsonl"};
    if (c.script != nullptr) {
      // A script of "-" is not written to a file: the run passes "--input -" and feeds c.input on
      // standard input.
      if (std::string(c.script) != "-") box.Write("script.txt", c.script);
      args.insert(args.end(), {"--input", std::string(c.script) == "-" ? "-" : "script.txt"});
    }
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto outcome = box.Run(args, c.input);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = JsonLines(box.Read("events.jsonl"));
    // Each frame writes one events line, so the line count is the frame count, and the frame
    // numbers must run 0, 1, 2 with no gap.
    ASSERT_EQ(lines.size(), c.frames);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["frame"], i);
  }
}

TEST(FrameCount, FramesPastTheScriptHoldNoKey) {
  Sandbox box;
  box.Write("script.txt", "1 UDLRZXQ\n");
  // The last scripted frame holds everything; the frames after it nothing,
  // down to the buttons' latches.
  const json last = json::parse(box.Run({"--input", "script.txt", "--dump", "-"}).out);
  // With --frames 3 the one scripted frame is followed by two unscripted ones, and this dump is
  // compared with the scripted frame's dump.
  const json after =
      json::parse(box.Run({"--input", "script.txt", "--frames", "3", "--dump", "-"}).out);
  for (const char* flag : kHeldFlags) {
    EXPECT_EQ(last[flag], 1) << flag;
    EXPECT_EQ(after[flag], 0) << flag;
  }
  for (const char* latch : {"zWasHeld", "xWasHeld", "qWasHeld"}) {
    EXPECT_EQ(last[latch], 1) << latch;
    EXPECT_EQ(after[latch], 0) << latch;
  }
}

TEST(ScriptLetters, EachLetterHoldsItsOwnPadBit) {
  const struct {
    const char* keys;
    std::vector<std::string> held;
  } cases[] = {
      {"-", {}},
      {"U", {"upHeld"}},
      {"D", {"downHeld"}},
      {"L", {"leftHeld"}},
      {"R", {"rightHeld"}},
      {"Z", {"zHeld"}},
      {"X", {"xHeld"}},
      {"Q", {"qHeld"}},
      {"QLZ", {"leftHeld", "zHeld", "qHeld"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Sandbox box;
    const auto outcome =
        box.Run({"--input", "-", "--dump", "-"}, std::string("1 ") + c.keys + "\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const json state = json::parse(outcome.out);
    for (const char* flag : kHeldFlags) {
      // A flag is expected set only when the case lists it, so "QLZ" also proves that U, D, R and
      // X stay clear.
      const bool expected = std::find(c.held.begin(), c.held.end(), flag) != c.held.end();
      EXPECT_EQ(state[flag], expected ? 1 : 0) << flag;
    }
  }
}

// A run that ends early: the events it wrote and the state it dumped.
struct Ending {
  int exitCode;
  std::vector<json> events;
  std::string dump;
};

// Each call gets a fresh Sandbox, so two runs compared by their dumps never see each other's
// files.
Ending RunScript(const std::string& script) {
  Sandbox box;
  box.Write("script.txt", script);
  const auto outcome = box.Run(
      {"--input", "script.txt", "--draws", "--events", "events.jsonl", "--dump", "dump.json"});
  return {outcome.exitCode, JsonLines(box.Read("events.jsonl")), box.Read("dump.json")};
}

TEST(ScriptLetters, EscapeEndsTheRunBeforeItsFrameDoesAnything) {
  const struct {
    const char* script;
    const char* sameStateAs;  // the script that stops just before the Escape frame
    std::size_t frames;       // event lines, the Escape frame's included
  } cases[] = {
      {"2 Z\n1 E\n5 -\n", "2 Z\n", 3},
      {"1 EZ\n4 U\n", "", 1},
      {"1 X\n3 UE\n", "1 X\n", 2},
  };
  // For "2 Z\n1 E\n5 -\n", frames 0 and 1 hold Z, frame 2 holds Escape and logs an empty call
  // list, and nothing after it runs. Its dump must equal the dump of "2 Z\n" alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const Ending ending = RunScript(c.script);
    ASSERT_EQ(ending.exitCode, 0);
    ASSERT_EQ(ending.events.size(), c.frames);
    EXPECT_EQ(ending.events.back()["frame"], c.frames - 1);
    // An empty call list shows the Escape frame neither drew nor presented.
    EXPECT_EQ(ending.events.back()["calls"], json::array());
    EXPECT_EQ(ending.dump, RunScript(c.sameStateAs).dump);
  }
}

TEST(ScriptLetters, ClosedWindowEndsTheRunAfterItsFrame) {
  // W comes in frame 1, the first "ZW" frame, and ends the run after that frame, so there are two
  // event lines. The state then matches "1 -\n1 Z\n", with Z still held.
  const Ending ending = RunScript("1 -\n3 ZW\n4 U\n");
  ASSERT_EQ(ending.exitCode, 0);
  ASSERT_EQ(ending.events.size(), 2u);
  // The closing frame ran in full: drawn, presented and its input sampled.
  const json& calls = ending.events.back()["calls"];
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), json::array({"ClearBackBuffer"}));
  EXPECT_EQ(calls.back(), json::array({"PresentFrame"}));
  EXPECT_EQ(ending.dump, RunScript("1 -\n1 Z\n").dump);
  EXPECT_EQ(json::parse(ending.dump)["zHeld"], 1);
}

TEST(Help, PrintsUsageAndRunsNothing) {
  Sandbox box;
  // --help runs nothing, so even with --dump given the work folder stays empty.
  const auto outcome = box.Run({"--dump", "dump.json", "--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.out.find("--events"), std::string::npos);
  EXPECT_TRUE(box.Listing().empty());
}

}  // namespace
