// Signed replays (format 2): the simulator with --key makes the player's key
// (0600 in a 0700 folder) and writes replays that carry the key, the nonce,
// the derived seed and a checkpoint every 600 frames, and that --verify
// accepts; the reader refuses every tampering naming its line; a replay
// re-signed after one frame's keys changed fails --verify at the first
// checkpoint past the change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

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
  std::string expected = "# corvanet replay 2\n# game 1.03\n# key " + HexText(KeyOf(kKeyFile).publicKey) +
                         "\n# nonce 7\n# seed " + std::to_string(h.seed) + "\n# first frame 11\n# frames " +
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
      {"cut in the header", text.substr(0, text.find("# first frame")), 6, "the header ends early"},
      {"a checkpoint left out", Replace(text, "# checkpoint 600 " + firstCheckpoint + "\n", ""), 10,
       "bad checkpoint line"},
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

TEST(SignedReplays, FormatOneStillReadsAndVerifies) {
  Sandbox box;
  box.Write("s.txt", kScript);
  ASSERT_EQ(box.Run({"--seed", "7", "--input", "s.txt"}).exitCode, 0);
  const std::string text = box.Read("replays/last.replay");
  EXPECT_EQ(text.substr(0, 20), "# corvanet replay 1\n");
  EXPECT_EQ(text.find("# signature"), std::string::npos);
  EXPECT_EQ(box.Run({"--replay", "replays/last.replay", "--verify"}).exitCode, 0);
}

}  // namespace
