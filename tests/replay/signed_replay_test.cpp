// Signed replays (format 4): the simulator with --key makes the player's key
// (0600 in a 0700 folder) and writes replays that carry the key, the nonce,
// the derived seed, the title's carried fields and a checkpoint every 600
// frames, and that --verify accepts; each game after the first begins afresh
// and its replay holds it alone; the reader refuses every tampering naming
// its line; a replay re-signed after one frame's keys changed fails --verify
// at the first checkpoint past the change. Runs played by the C library's
// maths keep formats 1 and 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "replay/replay_text.h"
#include "replay/signing.h"
#include "sim/sim_process.h"

namespace {

using simtest::Sandbox;

// A fixed key, so that the derived seed and so the game are the same on
// every run of the test.
const std::string kKeyFile = std::string(64, '5') + "\n";
const std::string kOtherKeyFile = std::string(64, 'a') + "\n";
constexpr int kNonce = 7;
// Nothing held after the start: the bullets end the game well before 6000
// frames, with a few checkpoints on the way.
const std::string kScript = "11 -\n1 Z\n6000 -\n";

PlayerKey KeyOf(const std::string& file) {
  std::array<std::uint8_t, kKeySeedSize> seed{};
  EXPECT_TRUE(ParseHex(file.substr(0, 64), seed));
  PlayerKey key;
  EXPECT_TRUE(PlayerKeyFromSeed(seed, key));
  return key;
}

// The signed replay of the fixed key's game.
std::string SignedRun(const Sandbox& box) {
  box.Write("player.key", kKeyFile);
  chmod((box.Path() / "player.key").c_str(), 0600);
  box.Write("s.txt", kScript);
  const auto run = box.Run({"--key", "player.key", "--seed", std::to_string(kNonce), "--input", "s.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return box.Read("replays/last.replay");
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The value of the header line starting "# NAME ".
std::string HeaderValue(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("\n# " + name + " ");
  const std::size_t start = at + name.size() + 4;
  return text.substr(start, text.find('\n', start) - start);
}

int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SignedReplays, AKeyIsMadeOnFirstUseAndItsRunsAreSignedAndVerify) {
  Sandbox box;
  box.Write("s.txt", kScript);
  const auto run = box.Run({"--key", "keys/p.key", "--seed", "3", "--input", "s.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat folder {}, file {};
  ASSERT_EQ(stat((box.Path() / "keys").c_str(), &folder), 0);
  ASSERT_EQ(stat((box.Path() / "keys/p.key").c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  const std::string keyFile = box.Read("keys/p.key");
  ASSERT_EQ(keyFile.size(), 65u);

  // The key is kept: a second run signs with the same one.
  const std::string first = box.Read("replays/last.replay");
  const auto again = box.Run({"--key", "keys/p.key", "--seed", "3", "--input", "s.txt"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(box.Read("keys/p.key"), keyFile);
  EXPECT_EQ(box.Read("replays/last.replay"), first);

  const PlayerKey key = KeyOf(keyFile);
  EXPECT_EQ(HeaderValue(first, "key"), HexText(key.publicKey));
  EXPECT_EQ(HeaderValue(first, "nonce"), "3");
  EXPECT_EQ(HeaderValue(first, "seed"), std::to_string(DerivedSeed(key.publicKey, 3)));
  const auto verified = box.Run({"--replay", "replays/last.replay", "--verify"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
}

TEST(SignedReplays, TheFormatIsTheOneDocumented) {
  Sandbox box;
  const std::string text = SignedRun(box);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, "r", replay, error)) << error;
  const ReplayHeader& h = replay.header;
  ASSERT_GE(h.frames, 1200) << "the game should last past two checkpoints";
  std::string expected = "# corvanet replay 4\n# game 1.03\n# key " + HexText(KeyOf(kKeyFile).publicKey) +
                         "\n# nonce 7\n# seed " + std::to_string(h.seed) +
                         "\n# title {\"zWasHeld\":0,\"xWasHeld\":0,\"qWasHeld\":0,\"progress\":0,\"stage\":0,"
                         "\"stageFadeTimer\":0,\"skyIndex\":0,\"cloudUpperX\":[0,72,144,216,288,360,432,504,576,648],"
                         "\"cloudLowerX\":[0,72,144,216,288,360,432,504,576,648],\"score\":0}"
                         "\n# first frame 11\n# frames " +
                         std::to_string(h.frames) + "\n# score " + std::to_string(h.score) +
                         "\n# state hash " + HashText(h.stateHash) + "\n";
  ASSERT_EQ(h.checkpoints.size(), static_cast<std::size_t>(h.frames / 600));
  for (std::size_t i = 0; i < h.checkpoints.size(); ++i) {
    expected += "# checkpoint " + std::to_string((i + 1) * 600) + " " + HashText(h.checkpoints[i]) + "\n";
  }
  expected += "11 -\n1 Z\n" + std::to_string(h.frames - 12) + " -\n";
  ASSERT_EQ(text.substr(0, expected.size()), expected);
  const std::string last = text.substr(expected.size());
  ASSERT_EQ(last.size(), std::string("# signature \n").size() + 128);
  Signature signature{};
  ASSERT_TRUE(ParseHex(last.substr(12, 128), signature));
  EXPECT_TRUE(SignatureHolds(h.key, expected, signature));
}

TEST(SignedReplays, TheReaderRefusesEachTamperingNamingTheLine) {
  Sandbox box;
  const std::string text = SignedRun(box);
  const int signatureLine = LineCount(text);
  const PlayerKey other = KeyOf(kOtherKeyFile);
  std::string brokenSignature = text;
  brokenSignature[brokenSignature.size() - 2] = brokenSignature[brokenSignature.size() - 2] == '0' ? '1' : '0';
  const std::string firstCheckpoint = HeaderValue(text, "checkpoint 600");
  const struct {
    const char* tampering;
    std::string text;
    int line;
    const char* reason;
  } cases[] = {
      {"score raised", Replace(text, "# score ", "# score 1"), signatureLine, "bad signature"},
      {"signature broken", brokenSignature, signatureLine, "bad signature"},
      {"key swapped", Replace(text, HexText(KeyOf(kKeyFile).publicKey), HexText(other.publicKey)), 5,
       "the seed is not the one this key and nonce give"},
      {"nonce changed", Replace(text, "# nonce 7\n", "# nonce 8\n"), 5, "the seed is not the one"},
      {"checkpoint changed", Replace(text, firstCheckpoint, "0x0000000000000000"), signatureLine,
       "bad signature"},
      {"keys of a frame changed", Replace(text, "\n1 Z\n", "\n1 X\n"), signatureLine, "bad signature"},
      {"signature line cut", text.substr(0, text.size() - 40), signatureLine,
       "the last line is not the signature"},
      {"cut after the script", text.substr(0, text.rfind("# signature")), signatureLine - 1,
       "the last line is not the signature"},
      {"cut in the header", text.substr(0, text.find("# first frame")), 7, "the header ends early"},
      {"a checkpoint left out", Replace(text, "# checkpoint 600 " + firstCheckpoint + "\n", ""), 11,
       "bad checkpoint line"},
      // The title line carries nothing a game plays by: a field it does not
      // carry, a value play cannot reach, or another spelling is refused.
      {"a life added on the title", Replace(text, ",\"score\":0}", ",\"score\":0,\"lives\":9}"), 6,
       "bad title line: not the title's fields as the game writes them"},
      {"a title field out of range", Replace(text, "\"stage\":0", "\"stage\":9"), 6, "bad title line: stage"},
      {"a title field spelt otherwise", Replace(text, "\"progress\":0", "\"progress\": 0"), 6,
       "bad title line: not the title's fields as the game writes them"},
      {"the title's score raised", Replace(text, "\"score\":0}", "\"score\":5}"), signatureLine,
       "bad signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tampering);
    Replay replay;
    replay.header.score = -5;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, "r.replay", replay, error));
    EXPECT_EQ(error.substr(0, error.find(": ", 9) + 2), "r.replay:" + std::to_string(c.line) + ": ") << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(replay.header.score, -5) << "a refused replay is left untouched";
    // The simulator refuses it the same way, before running anything.
    box.Write("t.replay", c.text);
    const auto verified = box.Run({"--replay", "t.replay", "--verify"});
    EXPECT_EQ(verified.exitCode, 2);
    EXPECT_NE(verified.err.find("t.replay:" + std::to_string(c.line) + ": "), std::string::npos)
        << verified.err;
  }
}

TEST(SignedReplays, ARunResignedWithOtherKeysFailsAtTheFirstCheckpointPastTheChange) {
  Sandbox box;
  const std::string text = SignedRun(box);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, "r", replay, error)) << error;
  ASSERT_GE(replay.header.frames, 1300);
  // Left held for a frame between the second and the third checkpoint, the
  // rest of the file as it was, signed again by the same key.
  InputScript changed;
  ASSERT_TRUE(ParseInputScript("11 -\n1 Z\n1300 -\n1 L\n" + std::to_string(replay.header.frames - 1313) +
                                   " -\n",
                               "changed", changed, error))
      << error;
  box.Write("changed.replay", SignedReplayText(replay.header, changed, KeyOf(kKeyFile)));
  const auto verified = box.Run({"--replay", "changed.replay", "--verify"});
  EXPECT_EQ(verified.exitCode, 1) << verified.err;
  EXPECT_NE(verified.err.find("changed.replay: checkpoint 3 (frame 1800): the state hashes to "),
            std::string::npos)
      << verified.err;
  // Unchanged and signed again, it still verifies: the check is the run's.
  box.Write("same.replay", SignedReplayText(replay.header, replay.script, KeyOf(kKeyFile)));
  EXPECT_EQ(box.Run({"--replay", "same.replay", "--verify"}).exitCode, 0);
}

// Two games in one run: one that scores with charged shots and is lost, the
// game-over screen left with Z, a few frames on the title, and a second game
// lost.
std::string Repeated(const std::string& runs, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += runs;
  return text;
}
const std::string kFirstGame = "11 -\n1 Z\n" + Repeated("70 Z\n40 -\n", 10) + "4000 -\n";
const std::string kTwoGames = kFirstGame + "1 Z\n5 -\n1 Z\n6000 -\n";

TEST(SignedReplays, EachGameBeginsAfreshAndItsReplayHoldsItAlone) {
  Sandbox box;
  box.Write("player.key", kKeyFile);
  chmod((box.Path() / "player.key").c_str(), 0600);
  box.Write("two.txt", kTwoGames);
  const auto run = box.Run({"--key", "player.key", "--seed", std::to_string(kNonce), "--input", "two.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string text = box.Read("replays/last.replay");
  Replay second;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, "r", second, error)) << error;
  // The next nonce up, its own seed, and only the title's frames before it.
  EXPECT_EQ(second.header.nonce, static_cast<std::uint64_t>(kNonce + 1));
  EXPECT_EQ(second.header.seed, DerivedSeed(KeyOf(kKeyFile).publicKey, kNonce + 1));
  EXPECT_EQ(second.header.firstFrame, 5);
  EXPECT_LT(second.header.frames, 6010);
  // The title carried the first game's score and the Z still held from
  // leaving its game-over screen.
  EXPECT_GT(second.header.title.score, 0);
  EXPECT_EQ(second.header.title.zWasHeld, 1);
  // Re-played alone, as a board does, it reaches the run's own checkpoints
  // and end.
  const auto verified = box.Run({"--replay", "replays/last.replay", "--verify"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;

  // The title showed the first game's score: the first game played alone.
  Sandbox first;
  first.Write("player.key", kKeyFile);
  chmod((first.Path() / "player.key").c_str(), 0600);
  first.Write("one.txt", kFirstGame);
  ASSERT_EQ(first.Run({"--key", "player.key", "--seed", std::to_string(kNonce), "--input", "one.txt"}).exitCode, 0);
  Replay one;
  ASSERT_TRUE(ParseReplay(first.Read("replays/last.replay"), "r", one, error)) << error;
  EXPECT_EQ(one.header.nonce, static_cast<std::uint64_t>(kNonce));
  EXPECT_EQ(second.header.title.score, one.header.score);
}

TEST(SignedReplays, TheCLibrarysMathsKeepsTheOldFormats) {
  // Unsigned: format 3 by the game's maths, 1 by the C library's; signed by
  // the C library's: format 2, every frame from start-up, no fresh starts.
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* format;
  } cases[] = {
      {"unsigned, the game's maths", {"--seed", "7"}, "# corvanet replay 3\n"},
      {"unsigned, the C library's", {"--seed", "7", "--maths", "libc"}, "# corvanet replay 1\n"},
      {"signed, the C library's", {"--key", "player.key", "--seed", "7", "--maths", "libc"}, "# corvanet replay 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.Write("player.key", kKeyFile);
    chmod((box.Path() / "player.key").c_str(), 0600);
    box.Write("two.txt", kTwoGames);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--input", "two.txt"});
    ASSERT_EQ(box.Run(args).exitCode, 0);
    const std::string text = box.Read("replays/last.replay");
    EXPECT_EQ(text.substr(0, 20), c.format);
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(text, "r", replay, error)) << error;
    // Both games, from start-up.
    EXPECT_GT(replay.header.firstFrame, 5000);
    EXPECT_EQ(box.Run({"--replay", "replays/last.replay", "--verify"}).exitCode, 0);
  }
}

}  // namespace
