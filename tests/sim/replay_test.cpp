// Replays as the simulator keeps and checks them: two games run by a script
// leave the lost one (which set the record) in best.replay and the one quit
// from the pause in last.replay, each passing --verify; a replay changed in
// one frame's keys, its seed or a header field fails --verify naming the
// frame or the field; a replays/ folder that cannot be written loses the
// replays and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "sim/game_events.h"
#include "sim/sim_process.h"
#include "support/fnv1a.h"

namespace {

using simtest::kRecordName;
using simtest::RecordText;
using simtest::Sandbox;

// Seed 7 with nothing held loses its first game to the bullets at frame 2909
// with 10 points, the record of an empty folder. The fall ends on the
// game-over screen, Z leaves it, and a second game starts at frame 3046, is
// paused at 3107 and quit to the title at 3109. The run goes on a little
// past that, which no replay keeps.
constexpr std::uint32_t kSeed = 7;
const std::string kTwoGames =
    "11 -\n1 Z\n2898 -\n"               // the first game, lost
    "130 -\n1 Z\n5 -\n"                 // the fall, the game-over screen left
    "1 Z\n60 -\n1 X\n1 -\n1 Q\n"        // the second game, paused and quit
    "20 -\n";

const std::string kBestHeader =
    "# corvanet replay 3\n# game 1.03\n# seed 7\n# first frame 11\n# frames 2910\n# score 10\n";
const std::string kLastHeader =
    "# corvanet replay 3\n# game 1.03\n# seed 7\n# first frame 3046\n# frames 3110\n# score 0\n";

// The header's hash as it should read: the tests' own FNV-1a of the --dump.
std::string Fnv1aText(const std::string& bytes) {
  const std::uint64_t hash = testsupport::Fnv1a(bytes);
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The sandbox after the two games.
void PlayTwoGames(const Sandbox& box) {
  box.Write("two.txt", kTwoGames);
  const auto run = box.Run({"--seed", std::to_string(kSeed), "--input", "two.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Replays, TwoGamesLeaveTheRecordsGameAsBestAndTheLastOneAsLast) {
  Sandbox box;
  PlayTwoGames(box);
  ASSERT_TRUE(box.Exists("replays/best.replay"));
  ASSERT_TRUE(box.Exists("replays/last.replay"));
  EXPECT_EQ(box.Read(kRecordName), RecordText(10));
  const std::string best = box.Read("replays/best.replay");
  const std::string last = box.Read("replays/last.replay");

  // Every frame from start-up to the frame that ended the game, as runs.
  EXPECT_EQ(best.substr(0, kBestHeader.size()), kBestHeader);
  EXPECT_EQ(best.substr(best.find("\n11 -\n")), "\n11 -\n1 Z\n2898 -\n");
  EXPECT_EQ(last.substr(0, kLastHeader.size()), kLastHeader);
  EXPECT_EQ(last.substr(last.find("\n11 -\n")),
            "\n11 -\n1 Z\n3028 -\n1 Z\n5 -\n1 Z\n60 -\n1 X\n1 -\n1 Q\n");

  // The hash is the simulator's own --dump of the replay run as a script.
  for (const std::string name : {"best", "last"}) {
    SCOPED_TRACE(name);
    const std::string text = name == "best" ? best : last;
    // Elsewhere: run as a plain script, the game would keep it again.
    Sandbox other;
    other.Write("r.replay", text);
    const auto dump = other.Run({"--seed", "7", "--input", "r.replay", "--dump", "-"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(text.find("# state hash " + Fnv1aText(dump.out) + "\n"), std::string::npos) << text;

    const auto verified = box.Run({"--replay", "replays/" + name + ".replay", "--verify"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("verified"), std::string::npos) << verified.out;
  }
  // Checking writes nothing: no record, no replay of the check.
  EXPECT_EQ(box.Read("replays/best.replay"), best);
  EXPECT_EQ(box.Read("replays/last.replay"), last);
  EXPECT_EQ(box.Read(kRecordName), RecordText(10));
}

TEST(Replays, AChangeInOneFrameTheSeedOrTheHeaderFailsTheCheckNamingWhere) {
  Sandbox box;
  PlayTwoGames(box);
  const std::string best = box.Read("replays/best.replay");
  std::string otherHash = best;
  const std::size_t digit = otherHash.find("# state hash 0x") + 15;
  otherHash[digit] = otherHash[digit] == '0' ? '1' : '0';
  const struct {
    const char* change;
    std::string text;
    const char* named;  // the start of the message after the file's name
  } cases[] = {
      {"left held in one frame of play", Replace(best, "\n2898 -\n", "\n1500 -\n1 L\n1397 -\n"),
       "frame 2909: the game has not ended"},
      {"Z tapped in one frame of play", Replace(best, "\n2898 -\n", "\n1500 -\n1 Z\n1397 -\n"),
       "frame 2273: the game ended here"},
      {"up held in one frame near the end", Replace(best, "\n2898 -\n", "\n2800 -\n1 U\n97 -\n"),
       "state hash:"},
      {"the seed", Replace(best, "# seed 7\n", "# seed 8\n"), "frame 1343: the game ended here"},
      {"the first frame", Replace(best, "# first frame 11\n", "# first frame 12\n"), "first frame:"},
      {"the frame count", Replace(best, "# frames 2910\n", "# frames 2911\n"), "frames:"},
      {"the score", Replace(best, "# score 10\n", "# score 11\n"), "score:"},
      {"the state hash", otherHash, "state hash:"},
      {"a frame cut from the end", Replace(best, "\n2898 -\n", "\n2897 -\n"), "frames:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const std::string& text = c.text;
    box.Write("changed.replay", text);
    const auto verified = box.Run({"--replay", "changed.replay", "--verify"});
    EXPECT_EQ(verified.exitCode, 1) << verified.err;
    EXPECT_EQ(verified.out, "");
    EXPECT_NE(verified.err.find("changed.replay: " + std::string(c.named)), std::string::npos)
        << verified.err;
    EXPECT_EQ(verified.err.find('\n'), verified.err.size() - 1) << verified.err;
  }
}

TEST(Replays, AFolderThatCannotBeWrittenLosesTheReplaysAndNothingElse) {
  Sandbox kept;
  kept.Write("two.txt", kTwoGames);
  const auto keptRun = kept.Run({"--seed", "7", "--input", "two.txt", "--dump", "-"});

  // A file where the folder should be: nothing can be made inside it.
  Sandbox blocked;
  blocked.Write("replays", "not a folder");
  blocked.Write("two.txt", kTwoGames);
  const auto run = blocked.Run({"--seed", "7", "--input", "two.txt", "--dump", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, keptRun.out) << "the game played differently";
  EXPECT_EQ(blocked.Read(kRecordName), RecordText(10));
  EXPECT_EQ(blocked.Read("replays"), "not a folder");
  EXPECT_EQ(blocked.Listing(), (std::set<std::string>{"replays", "two.txt", kRecordName}));
}

}  // namespace
