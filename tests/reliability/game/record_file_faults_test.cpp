// The record file when the machine fails under it: a disk that is full, and
// a game killed at any moment of a rewrite, the moment between writing the
// new text and renaming it over the old one included. Whatever happens, the
// stored best score stays whole (the old text or the new one, byte for byte)
// and the next game can still record its score.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "killed_at_call.h"
#include "record_text.h"
#include "storage/record_file.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::RecordText;
const std::string& kName = testsupport::kRecordName;

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every name in the folder but the record's.
std::vector<std::string> Others(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != kName) names.push_back(entry.path().filename().string());
  }
  return names;
}

// ---- A full disk ---------------------------------------------------------------

// Exit codes of the child that owns the small file system.
constexpr int kNoMount = 77;
constexpr int kOldRecordHarmed = 10;
constexpr int kLeftovers = 11;
constexpr int kNotRecordedLater = 12;

// In a mount namespace of its own (so the mount vanishes with it), mounts a
// 64 KiB tmpfs on `folder`, stores a record of 100, fills every free block,
// offers 5000, then frees the space and offers 5000 again.
int FullDiskChild(const fs::path& folder) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0 || chdir(folder.c_str()) != 0) {
    return kNoMount;
  }
  Put(kName, RecordText(100));
  {
    std::ofstream filler("filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  // Whatever room the buffered stream left unused goes too.
  for (;;) {
    std::FILE* file = std::fopen("filler", "ab");
    if (file == nullptr) break;
    const bool wrote = std::fputc('x', file) != EOF && std::fflush(file) == 0;
    std::fclose(file);
    if (!wrote) break;
  }

  UpdateRecordFile(5000);
  if (testsupport::Slurp(kName) != RecordText(100)) return kOldRecordHarmed;
  if (Others(".") != std::vector<std::string>{"filler"}) return kLeftovers;

  fs::remove("filler");
  UpdateRecordFile(5000);
  if (testsupport::Slurp(kName) != RecordText(5000) || !Others(".").empty()) return kNotRecordedLater;
  return 0;
}

TEST(FullDisk, KeepsTheOldRecordAndRecordsOnceThereIsRoomAgain) {
  testsupport::TempDir scratch;
  const fs::path folder = scratch.path() / "small-disk";
  fs::create_directory(folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(FullDiskChild(folder));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoMount) {
    GTEST_SKIP() << "no small file system can be mounted here (needs root, or CAP_SYS_ADMIN)";
  }
  EXPECT_NE(WEXITSTATUS(status), kOldRecordHarmed) << "the full disk harmed the stored record";
  EXPECT_NE(WEXITSTATUS(status), kLeftovers) << "the failed write left a file behind";
  EXPECT_NE(WEXITSTATUS(status), kNotRecordedLater) << "with room again, the score was not recorded";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- A game killed during the rewrite ------------------------------------------

// Offers `score` from a child in `folder`, killed as KillAtCall says.
template <typename Choice>
Kill OfferAndKill(const fs::path& folder, int score, Choice chosen) {
  return KillAtCall(folder, [score] { UpdateRecordFile(score); }, chosen);
}

class KilledDuringTheRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanTrace()) GTEST_SKIP() << "processes cannot be traced here";
  }

  // A folder holding the record of 1230, and nothing else.
  void Reset() {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
    Put(folder_ / kName, RecordText(1230));
  }
  std::string Record() const { return testsupport::Slurp(folder_ / kName); }

  // The next lost game records as if nothing had happened, leftovers and all.
  void ExpectNextGameRecorded() {
    const fs::path saved = fs::current_path();
    fs::current_path(folder_);
    UpdateRecordFile(1250);
    fs::current_path(saved);
    EXPECT_EQ(Record(), RecordText(1250));
  }

  testsupport::TempDir scratch_;
  const fs::path folder_ = scratch_.path();
};

TEST_F(KilledDuringTheRewrite, BetweenTheWriteAndTheRenameKeepsTheOldRecord) {
  Reset();
  const Kill kill = OfferAndKill(folder_, 1240, [](int, std::uint64_t nr) { return IsRename(nr); });
  ASSERT_TRUE(kill.happened) << "the rewrite never renamed";
  EXPECT_EQ(Record(), RecordText(1230)) << "the old record was touched before the rename";
  // What the crash leaves besides: the finished temporary file, the new text
  // all written and synced, waiting for the rename that never came.
  const std::vector<std::string> others = Others(folder_);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(testsupport::Slurp(folder_ / others[0]), RecordText(1240));
  ExpectNextGameRecorded();
}

// The kill at each system call of the offer in turn, the first to the last
// (the exact calls may vary a little from run to run; each run stands alone).
TEST_F(KilledDuringTheRewrite, AtAnyStepLeavesTheOldRecordOrTheNewOneWhole) {
  int steps = 0;
  for (int n = 1;; ++n) {
    Reset();
    const Kill kill = OfferAndKill(folder_, 1240, [n](int step, std::uint64_t) { return step == n; });
    if (!kill.happened) {
      // The offer ran to its end before its nth call: every step was tried.
      EXPECT_EQ(Record(), RecordText(1240));
      EXPECT_TRUE(Others(folder_).empty());
      break;
    }
    steps = n;
    SCOPED_TRACE("killed at system call " + std::to_string(n) + " (number " + std::to_string(kill.syscall) + ")");
    const std::string record = Record();
    ASSERT_TRUE(record == RecordText(1230) || record == RecordText(1240))
        << "the record file holds neither the old text nor the new one";
    // A kill may leave the temporary file of an unfinished rewrite, never
    // anything else.
    ASSERT_LE(Others(folder_).size(), 1u);
    ExpectNextGameRecorded();
    ASSERT_LT(n, 200) << "the rewrite never ends";
  }
  // Open, read, close, write, sync, close, rename, sync the folder at least.
  EXPECT_GT(steps, 8);
}

}  // namespace
