// The outbox when the game is killed at any moment of putting a run in it or
// of moving a refused run out: a run is never half there, and never lost.
// Killed while put in the outbox, it is there whole or not yet (the replay
// beside it has it still); killed while moved to refused/, it is whole in
// one of the two, the board's reason already beside it once it has left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "killed_at_call.h"
#include "replay/signing.h"
#include "submit/outbox.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Names;
using testsupport::Slurp;

// Large enough that writing it takes more than one call.
const std::string kRun = "# corvanet replay 2\n" + std::string(300000, '7') + "\n";
const std::string kName = DigestText(kRun) + ".replay";
const std::string kReason = "replay:7: the run is longer than 100 frames, the most this board re-plays";

class KilledInTheOutbox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanTrace()) GTEST_SKIP() << "processes cannot be traced here";
    SetOutboxRoot(Replays().string());
  }
  void TearDown() override { SetOutboxRoot(""); }
  fs::path Replays() const { return scratch_.path() / "replays"; }
  void Reset() { fs::remove_all(Replays()); }

  testsupport::TempDir scratch_;
};

TEST_F(KilledInTheOutbox, WhilePutThereLeavesTheRunWholeOrNotYetThere) {
  int steps = 0;
  for (int n = 1;; ++n) {
    Reset();
    std::string name;
    const Kill kill = KillAtCall(scratch_.path(), [&] { PutInOutbox(kRun, name); },
                                 [n](int step, std::uint64_t) { return step == n; });
    const std::vector<std::string> listed = OutboxRuns();
    if (!kill.happened) {
      ASSERT_EQ(listed, std::vector<std::string>{kName});
      EXPECT_EQ(Names(Replays() / kOutboxFolder), std::set<std::string>{kName}) << "a temporary file was left";
      break;
    }
    steps = n;
    SCOPED_TRACE("killed at system call " + std::to_string(n) + " (number " + std::to_string(kill.syscall) + ")");
    // The sender sees the whole run or nothing; a temporary file it never reads may stay.
    ASSERT_LE(listed.size(), 1u);
    if (!listed.empty()) {
      std::string text;
      ASSERT_TRUE(ReadOutboxRun(listed[0], text));
      EXPECT_EQ(text, kRun);
    }
    ASSERT_LE(Names(Replays() / kOutboxFolder).size(), listed.size() + 1);
    // The next game puts its run there as if nothing had happened.
    std::string again;
    ASSERT_TRUE(PutInOutbox(kRun, again));
    EXPECT_EQ(OutboxRuns(), std::vector<std::string>{kName});
    ASSERT_LT(n, 400) << "putting a run in the outbox never ends";
  }
  // Folders made, open, write, sync, close, rename, sync the folder at least.
  EXPECT_GT(steps, 8);
}

TEST_F(KilledInTheOutbox, WhileRefusedLeavesTheRunWholeInOneFolderOrTheOther) {
  int steps = 0;
  for (int n = 1;; ++n) {
    Reset();
    std::string name;
    ASSERT_TRUE(PutInOutbox(kRun, name));
    const Kill kill = KillAtCall(scratch_.path(), [&] { MoveToRefused(name, kReason); },
                                 [n](int step, std::uint64_t) { return step == n; });
    const fs::path refused = Replays() / kRefusedFolder / kName;
    const fs::path reason = Replays() / kRefusedFolder / (DigestText(kRun) + ".reason");
    const bool inOutbox = OutboxRuns() == std::vector<std::string>{kName};
    const bool isRefused = fs::exists(refused);
    if (!kill.happened) {
      EXPECT_FALSE(inOutbox);
      EXPECT_EQ(Slurp(refused), kRun);
      EXPECT_EQ(Slurp(reason), kReason + "\n");
      break;
    }
    steps = n;
    SCOPED_TRACE("killed at system call " + std::to_string(n) + " (number " + std::to_string(kill.syscall) + ")");
    ASSERT_NE(inOutbox, isRefused) << "the run is in both folders or in neither";
    if (isRefused) {
      EXPECT_EQ(Slurp(refused), kRun);
      EXPECT_EQ(Slurp(reason), kReason + "\n") << "a refused run without the board's reason";
    } else {
      std::string text;
      ASSERT_TRUE(ReadOutboxRun(kName, text));
      EXPECT_EQ(text, kRun);
      // Refused again after the crash, as the sender would.
      ASSERT_TRUE(MoveToRefused(kName, kReason));
      EXPECT_EQ(Slurp(refused), kRun);
    }
    ASSERT_LT(n, 400) << "refusing a run never ends";
  }
  EXPECT_GT(steps, 8);
}

}  // namespace
