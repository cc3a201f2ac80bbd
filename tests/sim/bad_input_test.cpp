// Bad arguments and bad input files: exit 2, one line on standard error naming
// the problem, and no output written.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/sim_process.h"

namespace {

using simtest::Sandbox;

// One row of the table: `problem` labels the failure trace, `args` is the command line before the
// two outputs are added, and `files` maps each sandbox file name to the text written into it
// before the run.
struct BadCase {
  const char* problem;
  std::vector<std::string> args;  // --dump and --events are added unless named here
  // These names are also the whole listing the sandbox must show afterwards, so a case with no
  // files expects an empty folder.
  std::map<std::string, std::string> files;
  // Checked with `find`, so the error line only has to contain this text somewhere, not match it
  // whole.
  const char* named;  // what the message must mention
};

// Builds every failing case, each meant to go wrong in one way only; the small lambdas just wrap
// one file's text in the map that `files` expects.
std::vector<BadCase> Cases() {
  const auto script = [](const char* text) {
    return std::map<std::string, std::string>{{"script.txt", text}};
  };
  const auto state = [](const char* text) {
    return std::map<std::string, std::string>{{"state.json", text}};
  };
  const auto replay = [](const std::string& text) {
    return std::map<std::string, std::string>{{"r.replay", text}};
  };
  // A replay's header, each line replaced in turn below.
  const std::vector<std::string> header = {
      "# corvanet replay 1", "# game 1.03", "# seed 7", "# first frame 11",
      "# frames 12", "# score 0", "# state hash 0x0123456789abcdef"};
  // The header with line `line` (from 0) replaced, and two lines of keys.
  const auto replayText = [&](std::size_t line, const std::string& text) {
    // Header index `line` maps to file line `line + 1`, so `headerWith(4, ...)` must be reported
    // as `r.replay:5:`.
    std::string whole;
    for (std::size_t i = 0; i < header.size(); ++i) whole += (i == line ? text : header[i]) + "\n";
    return whole + "11 -\n1 Z\n";
  };
  const auto headerWith = [&](std::size_t line, const std::string& text) {
    return replay(replayText(line, text));
  };
  // `--verify` is included because `--verify` without `--replay` is itself refused.
  const std::vector<std::string> withReplay = {"--replay", "r.replay", "--verify"};
  const std::vector<std::string> withScript = {"--input", "script.txt"};
  const std::vector<std::string> withState = {"--state", "state.json"};
  return {
      // The command line.
      {"unknown option", {"--bogus"}, {}, "--bogus"},
      {"stray argument", {"extra"}, {}, "extra"},
      {"missing value at the end", {"--frames"}, {}, "--frames"},
      {"option taken for a value", {"--seed", "--draws"}, {}, "--seed"},
      {"seed not a number", {"--seed", "abc"}, {}, "--seed"},
      {"seed negative", {"--seed", "-1"}, {}, "--seed"},
      {"seed above 32 bits", {"--seed", "4294967296"}, {}, "--seed"},
      {"seed with a sign", {"--seed", "+5"}, {}, "--seed"},
      {"frames negative", {"--frames", "-1"}, {}, "--frames"},
      {"frames fractional", {"--frames", "1.5"}, {}, "--frames"},
      {"frames too large", {"--frames", "99999999999999999999"}, {}, "--frames"},
      {"option twice", {"--seed", "1", "--seed", "2"}, {}, "--seed"},
      // Files that cannot be read.
      {"missing script", {"--input", "nowhere.txt"}, {}, "nowhere.txt"},
      {"missing state", {"--state", "nowhere.json"}, {}, "nowhere.json"},
      {"script is a directory", {"--input", "."}, {}, "'.'"},
      // The script, always wrong on its third line.
      {"zero count", withScript, script("1 -\n# c\n0 Z\n"), "script.txt:3"},
      {"count not a number", withScript, script("1 -\n\nabc Z\n"), "script.txt:3"},
      {"negative count", withScript, script("1 -\n2 Z\n-1 Z\n"), "script.txt:3"},
      {"unknown letter", withScript, script("1 -\n1 U\n1 ZP\n"), "script.txt:3"},
      {"lower-case letter", withScript, script("1 -\n1 U\n1 z\n"), "script.txt:3"},
      {"repeated letter", withScript, script("1 -\n1 U\n1 ZXZ\n"), "script.txt:3"},
      {"missing keys", withScript, script("1 -\n1 U\n5 # none\n"), "script.txt:3"},
      {"extra word", withScript, script("1 -\n1 U\n1 Z X\n"), "script.txt:3"},
      {"dash among letters", withScript, script("1 -\n1 U\n1 Z-\n"), "script.txt:3"},
      // The state file.
      {"malformed JSON", withState, state("{\"scene\": 1,"), "state.json"},
      {"not an object", withState, state("[1, 2]"), "state.json"},
      {"number beyond double", withState, state(R"({"playerX": 1e999})"), "state.json"},
      {"key with a line break", withState, state(R"({"a\nb": 1})"), "state.json"},
      {"unknown field", withState, state(R"({"scene": 1, "bogus": 2})"), "bogus"},
      {"int given a string", withState, state(R"({"score": "10"})"), "score"},
      {"int given a fraction", withState, state(R"({"lives": 1.5})"), "lives"},
      {"int given a boolean", withState, state(R"({"paused": true})"), "paused"},
      {"int above int range", withState, state(R"({"score": 2147483648})"), "score"},
      {"int below int range", withState, state(R"({"score": -2147483649})"), "score"},
      {"double given null", withState, state(R"({"playerX": null})"), "playerX"},
      {"sky index above 255", withState, state(R"({"skyIndex": 256})"), "skyIndex"},
      {"array too short", withState, state(R"({"cloudLowerX": [1, 2, 3]})"), "cloudLowerX"},
      {"array too long", withState, state(R"({"hudDigits": [1, 2, 3, 4, 5, 6, 7, 8]})"),
       "hudDigits"},
      {"array element mistyped", withState,
       state(R"({"hudDigits": [1, 2, 3, 4, 5, 6, "7"]})"), "hudDigits"},
      {"pool not an array", withState, state(R"({"EnemyPool": {"slot": 1}})"), "EnemyPool"},
      {"slot missing", withState, state(R"({"EnemyPool": [{"kind": 1}]})"), "slot"},
      {"slot past the pool", withState, state(R"({"EnemyPool": [{"slot": 64, "kind": 1}]})"),
       "slot"},
      {"slot negative", withState, state(R"({"CoinPool": [{"slot": -1, "tier": 1}]})"), "slot"},
      {"slot twice", withState,
       state(R"({"EffectPool": [{"slot": 4, "kind": 1}, {"slot": 4, "timer": 2}]})"), "slot"},
      {"unknown record field", withState,
       state(R"({"ProjectilePool": [{"slot": 0, "tier": 1}]})"), "tier"},
      {"homing above 255", withState,
       state(R"({"CoinPool": [{"slot": 5, "tier": 1, "homing": 256}]})"), "homing"},
      {"record field mistyped", withState,
       state(R"({"EnemyPool": [{"slot": 2, "hp": 2.5}]})"), "hp"},
      // Values play never makes, refused where they enter.
      {"scene play never makes", withState, state(R"({"scene": 3})"), "scene: 3 is out of range"},
      {"array element play never makes", withState,
       state(R"({"cloudUpperX": [0, 72, 144, 216, 288, 360, 432, 504, 576, -100]})"),
       "cloudUpperX[9]: -100 is out of range -72..648"},
      {"enemy kind that does not exist", withState,
       state(R"({"EnemyPool": [{"slot": 2, "kind": 17}]})"), "EnemyPool[0].kind"},
      // Replays, each naming the line that is wrong.
      {"--verify without a replay", {"--verify"}, {}, "--verify"},
      {"--replay with a seed", {"--replay", "r.replay", "--seed", "3"}, {}, "--seed"},
      {"--replay with a script", {"--replay", "r.replay", "--input", "s.txt"}, {}, "--input"},
      {"--replay with a maths", {"--replay", "r.replay", "--maths", "libc"}, {}, "--maths"},
      {"a maths the game has not", {"--maths", "fast"}, {}, "--maths: 'fast' (expected game or libc)"},
      {"missing replay", {"--replay", "nowhere.replay"}, {}, "nowhere.replay"},
      {"empty replay", withReplay, replay(""), "r.replay:1:"},
      {"a script, not a replay", withReplay, replay("11 -\n1 Z\n"), "r.replay:1: not a replay"},
      {"a later format", withReplay, headerWith(0, "# corvanet replay 5"), "r.replay:1: replay format 5"},
      {"another version of the game", withReplay, headerWith(1, "# game 0.99"), "r.replay:2:"},
      {"seed above 32 bits", withReplay, headerWith(2, "# seed 4294967296"), "r.replay:3:"},
      {"first frame negative", withReplay, headerWith(3, "# first frame -1"), "r.replay:4:"},
      {"header lines swapped", withReplay, headerWith(4, "# score 12"), "r.replay:5:"},
      {"score fractional", withReplay, headerWith(5, "# score 1.5"), "r.replay:6:"},
      {"hash one digit short", withReplay, headerWith(6, "# state hash 0x0123456789abcde"),
       "r.replay:7:"},
      {"hash in capitals", withReplay, headerWith(6, "# state hash 0x0123456789ABCDEF"),
       "r.replay:7:"},
      {"header cut short", withReplay, replay("# corvanet replay 1\n# game 1.03\n# seed 7\n"),
       "r.replay:4: the header ends early"},
      {"bad key line", withReplay, replay(replayText(header.size(), "") + "3 ZP\n"), "r.replay:10:"},
      // Outputs that cannot be opened: the one opened first must vanish too.
      {"dump in a missing folder", {"--dump", "nodir/d.json", "--events", "e.jsonl"}, {},
       "nodir/d.json"},
      {"events in a missing folder", {"--dump", "d.json", "--events", "nodir/e.jsonl"}, {},
       "nodir/e.jsonl"},
      {"both outputs one file", {"--dump", "same.json", "--events", "same.json"}, {},
       "same.json"},
  };
}

// Compares whole arguments only, so an option's value that happens to equal `option` would also
// count.
bool Names(const std::vector<std::string>& args, const char* option) {
  for (const std::string& arg : args) {
    if (arg == option) return true;
  }
  return false;
}

// Each case gets a fresh sandbox, so files left by one case cannot hide another's.
TEST(BadInput, ExitsTwoWithOneLineAndWritesNothing) {
  for (const BadCase& c : Cases()) {
    SCOPED_TRACE(c.problem);
    Sandbox box;
    for (const auto& [name, text] : c.files) box.Write(name, text);
    std::vector<std::string> args = c.args;
    // In front, so that a value-less option at the end stays at the end.
    if (!Names(args, "--dump")) args.insert(args.begin(), {"--dump", "dump.json"});
    // This insert also goes to the front, so the events pair ends up before the dump pair. For
    // example, `{"--frames"}` becomes `--events events.jsonl --dump dump.json --frames`, and
    // `--frames` still has no value.
    if (!Names(args, "--events")) args.insert(args.begin(), {"--events", "events.jsonl"});

    // With both outputs always named, the listing check below can see any output that a failing
    // run creates, even in part.
    const auto outcome = box.Run(args);
    EXPECT_EQ(outcome.exitCode, 2);
    // An ASSERT ends the whole test, not just this case. It also keeps `size() - 1` below from
    // wrapping round when nothing was printed.
    ASSERT_FALSE(outcome.err.empty());
    // The first newline must be the last character, which means exactly one line ending in a
    // newline. For example, in `"x\n"` both sides equal 1.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    // Only the files the case wrote may remain, so neither `dump.json` nor `events.jsonl` may
    // appear, not even empty.
    std::set<std::string> expected;
    for (const auto& file : c.files) expected.insert(file.first);
    EXPECT_EQ(box.Listing(), expected);
  }
}

// Old outputs must survive each kind of failure: a bad script (`ZZ` repeats a letter), a bad state
// (`bogus` is an unknown field), and an events path in a missing folder. Without `--input` or
// `--state`, the third run fails only on that path.
TEST(BadInput, LeavesExistingOutputFilesAsTheyWere) {
  const std::vector<std::vector<std::string>> runs = {
      {"--input", "script.txt", "--dump", "dump.json", "--events", "events.jsonl"},
      {"--dump", "dump.json", "--events", "events.jsonl", "--state", "state.json"},
      {"--dump", "dump.json", "--events", "nodir/events.jsonl"},
  };
  for (const auto& args : runs) {
    // The last argument differs in each run, so it identifies which run failed.
    SCOPED_TRACE(args.back());
    Sandbox box;
    // All four files are written for every run, even when the run ignores some of them.
    box.Write("script.txt", "1 ZZ\n");
    box.Write("state.json", "{\"bogus\": 1}");
    box.Write("dump.json", "earlier dump");
    box.Write("events.jsonl", "earlier events");
    EXPECT_EQ(box.Run(args).exitCode, 2);
    EXPECT_EQ(box.Read("dump.json"), "earlier dump");
    EXPECT_EQ(box.Read("events.jsonl"), "earlier events");
  }
}

// The edges just inside the refused ranges: 4294967295 is 2^32 - 1, one below the seed that is
// refused; lives of -2 and the int maximum pass; an integer is accepted for a double; and a device
// can take the events.
TEST(GoodInput, BoundaryValuesAreAccepted) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* state;
  } cases[] = {
      {"lowest seed", {"--seed", "0"}, "{}"},
      {"highest seed", {"--seed", "4294967295"}, "{}"},
      {"leading zeros", {"--seed", "007", "--frames", "002"}, "{}"},
      {"ends of the ranges play reaches", {}, R"({"score": 2147483647, "lives": -2, "chargeFrames": 2147483647})"},
      {"double given an integer", {}, R"({"playerX": 5})"},
      {"empty pool list", {}, R"({"CoinPool": []})"},
      {"pool ends", {}, R"({"EnemyPool": [{"slot": 0}, {"slot": 63}]})"},
      {"events to a device", {"--frames", "2", "--events", "/dev/null"}, "{}"},
  };
  // The state file is always given, even as `{}`, so every case also goes through state loading.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("state.json", c.state);
    std::vector<std::string> args = c.args;
    // Appended at the end: no case ends with an option that is missing its value, so the order
    // does not matter here.
    args.insert(args.end(), {"--state", "state.json", "--dump", "dump.json"});
    const auto outcome = box.Run(args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // A successful run must create the dump, in contrast to the empty listings checked above.
    EXPECT_TRUE(box.Exists("dump.json"));
  }
}

}  // namespace
