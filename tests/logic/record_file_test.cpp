// The high-score record file: its exact Shift-JIS bytes, when a score replaces
// the stored one, how the stored one is read, and that a failed or refused
// write never harms what is there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "record_text.h"
#include "storage/record_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::RecordText;
const std::string& kName = testsupport::kRecordName;
const std::string& kTitle = testsupport::kRecordTitle;
const std::string& kPrefix = testsupport::kRecordPrefix;
const std::string& kSuffix = testsupport::kRecordSuffix;

bool IsRoot() { return geteuid() == 0; }

// Offers the score as a player's own process would. Root ignores the
// permission bits some tests are about, so as root (as on CI) the folder and
// everything in it are handed to an ordinary user and the offer is made from a
// child process that has given root up.
void OfferAsPlayer(int score) {
  if (!IsRoot()) {
    UpdateRecordFile(score);
    return;
  }
  constexpr uid_t kPlayer = 65534;  // "nobody"
  ASSERT_EQ(lchown(".", kPlayer, kPlayer), 0);
  for (const auto& entry : fs::directory_iterator(".")) {
    ASSERT_EQ(lchown(entry.path().c_str(), kPlayer, kPlayer), 0) << entry.path();
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kPlayer) != 0 || setuid(kPlayer) != 0 || geteuid() == 0) _exit(2);
    UpdateRecordFile(score);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player's process failed";
}

// A record file's contents, the score offered to it and whether it is rewritten.
struct OfferCase {
  const char* what;
  std::string contents;
  int score;
  bool rewrites;
};

// Each test runs in a scratch folder of its own as the working directory.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override {
    fs::current_path(saved_);
    // A test may have locked the folder; the cleanup needs it open again.
    std::error_code ignored;
    fs::permissions(dir_.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
  }

  static std::optional<std::string> Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every name in the working folder, to catch temporary files left behind.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Puts the contents as the record file with an old timestamp, offers the score
  // and checks the outcome: rewritten with exactly the new text, or untouched
  // down to the inode and the modification time.
  static void Offer(const OfferCase& c) {
    SCOPED_TRACE(std::string(c.what) + ", score " + std::to_string(c.score));
    Put(kName, c.contents);
    // A day long past, so that any rewrite shows in the modification time.
    const fs::file_time_type old = fs::last_write_time(kName) - std::chrono::hours(24 * 365 * 20);
    fs::last_write_time(kName, old);
    struct stat before {};
    ASSERT_EQ(stat(kName.c_str(), &before), 0);

    // What the frame tells the replays: a new record exactly when rewritten.
    EXPECT_EQ(UpdateRecordFile(c.score), c.rewrites);

    struct stat after {};
    ASSERT_EQ(stat(kName.c_str(), &after), 0);
    if (c.rewrites) {
      EXPECT_EQ(Get(kName), RecordText(c.score));
    } else {
      EXPECT_EQ(Get(kName), c.contents);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(fs::last_write_time(kName), old);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{kName});
  }

  testsupport::TempDir dir_;
  fs::path saved_;
};

TEST_F(RecordFileTest, FirstGameCreatesTheFileWithTheExactShiftJisText) {
  const mode_t oldMask = umask(022);
  UpdateRecordFile(1230);
  umask(oldMask);

  // The title line, CR LF, the score line with the digits at byte 20 and no
  // line break at the end.
  const std::string expected = RecordText(1230);
  ASSERT_EQ(expected.substr(kTitle.size(), 2), "\r\n");
  EXPECT_EQ(expected.find("1230"), kTitle.size() + 2 + 20);
  EXPECT_EQ(Get(kName), expected);
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
  // Readable by others like any file the player makes, not private.
  struct stat info {};
  ASSERT_EQ(stat(kName.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(RecordFileTest, FirstGameIsRecordedEvenWithScoreZero) {
  EXPECT_TRUE(UpdateRecordFile(0));
  EXPECT_EQ(Get(kName), RecordText(0));
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
}

TEST_F(RecordFileTest, OnlyABetterScoreReplacesTheStoredOne) {
  const OfferCase cases[] = {
      {"equal score", RecordText(1230), 1230, false},
      {"better score", RecordText(1230), 1240, true},
      {"worse score", RecordText(5000), 120, false},
      {"letters at byte 20", RecordText("abc"), 1, true},
      {"letters at byte 20", RecordText("abc"), 0, false},
  };
  for (const OfferCase& c : cases) Offer(c);
}

TEST_F(RecordFileTest, StoredRecordIsReadAsATextModeLineReadWould) {
  const std::string x20(20, 'x');
  const std::string x126(126, 'x');
  const std::string x127(127, 'x');
  const OfferCase cases[] = {
      {"LF only", kTitle + "\n" + kPrefix + "500" + kSuffix, 500, false},
      {"LF only", kTitle + "\n" + kPrefix + "500" + kSuffix, 501, true},
      {"CR LF and a line break at the end", RecordText(500) + "\r\n", 500, false},
      {"CR LF and a line break at the end", RecordText(500) + "\r\n", 501, true},
      {"spaces and tabs", RecordText(" \t 700"), 700, false},
      {"spaces and tabs", RecordText(" \t 700"), 701, true},
      {"plus sign", RecordText("+800"), 800, false},
      {"plus sign", RecordText("+800"), 801, true},
      {"minus sign", RecordText("-5"), -5, false},
      {"minus sign", RecordText("-5"), 0, true},
      {"sign without digits", RecordText("- 5"), 0, false},
      {"sign without digits", RecordText("+x"), 1, true},
      {"digits then junk", RecordText("42abc7"), 42, false},
      {"digits then junk", RecordText("42 99"), 43, true},
      {"leading zeros", RecordText("0099"), 99, false},
      {"leading zeros", RecordText("0099"), 100, true},
      {"largest int", RecordText("2147483647"), INT_MAX, false},
      {"one below the largest int", RecordText("2147483646"), INT_MAX, true},
      // Wrapping around would give 1215752191 here and let INT_MAX through.
      {"beyond int stops at the largest", RecordText("99999999999"), INT_MAX, false},
      {"beyond int stops at the largest", RecordText(std::string(100, '9')), INT_MAX, false},
      {"smallest int", RecordText("-2147483648"), INT_MIN, false},
      // Wrapping around would give -1215752191, above the score.
      {"huge negative stops at the smallest", RecordText("-99999999999"), INT_MIN + 1, true},
      {"huge negative stops at the smallest", RecordText("-99999999999"), 0, true},
      // The second 127-byte piece of a long first line is the line read.
      {"long first line", x127 + x20 + "900\n" + kPrefix + "100" + kSuffix, 500, false},
      {"long first line", x127 + x20 + "900\n" + kPrefix + "100" + kSuffix, 901, true},
      // 127 bytes and CR LF: the line break alone is the second line.
      {"127 bytes then CR LF", x127 + "\r\n" + kPrefix + "5000" + kSuffix, 0, false},
      {"127 bytes then CR LF", x127 + "\r\n" + kPrefix + "5000" + kSuffix, 1, true},
      // 126 bytes and CR LF still fit one read: CR LF is one line break.
      {"126 bytes then CR LF", x126 + "\r\n" + kPrefix + "5000" + kSuffix, 4999, false},
      {"NUL bytes before the number", std::string("a\0b\n", 4) + std::string(20, '\0') + "700", 600, false},
      {"NUL bytes before the number", std::string("a\0b\n", 4) + std::string(20, '\0') + "700", 701, true},
      {"NUL byte at byte 20", kTitle + "\r\n" + kPrefix + std::string("\0" "700", 4), 1, true},
      {"only one line", kTitle, 0, false},
      {"only one line", kTitle, 1, true},
      {"only one line with its break", kTitle + "\r\n", 1, true},
      // The bytes after a short line are not the stored record, even where a
      // reused line buffer would still hold digits from the first line.
      {"short second line", x20 + "77777\nshort\n", 0, false},
      {"short second line", x20 + "77777\nshort\n", 1, true},
      {"second line ends at byte 20", kTitle + "\r\n" + kPrefix + "\r\n", 1, true},
      {"empty file", "", 0, false},
      {"empty file", "", 1, true},
  };
  for (const OfferCase& c : cases) Offer(c);
}

TEST_F(RecordFileTest, FolderOfTheRecordNameIsLeftAlone) {
  ASSERT_TRUE(fs::create_directory(kName));
  Put(kName + "/keep.txt", "mine");

  UpdateRecordFile(1000);

  EXPECT_TRUE(fs::is_directory(kName));
  EXPECT_EQ(Get(kName + "/keep.txt"), "mine");
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
  EXPECT_EQ(fs::directory_iterator(kName)->path().filename(), "keep.txt");
}

TEST_F(RecordFileTest, FifoOfTheRecordNameIsLeftAloneWithoutWaiting) {
  // Opening a FIFO for reading would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(kName.c_str(), 0644), 0);

  UpdateRecordFile(1000);

  struct stat info {};
  ASSERT_EQ(lstat(kName.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
}

TEST_F(RecordFileTest, SymlinkIsReplacedAndItsTargetNeverWritten) {
  // A link to a file holding a lower record.
  Put("target.txt", RecordText(100));
  fs::create_symlink("target.txt", kName);
  UpdateRecordFile(500);
  EXPECT_FALSE(fs::is_symlink(kName));
  EXPECT_EQ(Get(kName), RecordText(500));
  EXPECT_EQ(Get("target.txt"), RecordText(100));
  EXPECT_EQ(Names(), (std::vector<std::string>{"target.txt", kName}));

  // A dangling link: following it would create a file elsewhere.
  fs::remove(kName);
  fs::create_symlink("victim.txt", kName);
  UpdateRecordFile(700);
  EXPECT_FALSE(fs::is_symlink(kName));
  EXPECT_EQ(Get(kName), RecordText(700));
  EXPECT_FALSE(fs::exists("victim.txt"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"target.txt", kName}));
}

TEST_F(RecordFileTest, WriteFailingMidwayKeepsTheOldRecord) {
  Put(kName, RecordText(100));
  // A file size limit binds root too: the write stops after a few bytes, as
  // on a full disk.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 10;
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  UpdateRecordFile(5000);

  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(Get(kName), RecordText(100));
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
}

TEST_F(RecordFileTest, GameGoesOnWhenNoFileCanBeCreated) {
  // A working folder deleted under the game refuses new files even to root.
  const fs::path gone = dir_.path() / "gone";
  ASSERT_TRUE(fs::create_directory(gone));
  fs::current_path(gone);
  ASSERT_TRUE(fs::remove(gone));

  EXPECT_FALSE(UpdateRecordFile(1000)) << "no new record, so no best replay either";

  fs::current_path(dir_.path());
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(Names().empty());
}

TEST_F(RecordFileTest, ReadOnlyRecordFileIsLeftAlone) {
  Put(kName, RecordText(100));
  fs::permissions(kName, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  OfferAsPlayer(5000);

  EXPECT_EQ(Get(kName), RecordText(100));
  EXPECT_EQ(fs::status(kName).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
}

TEST_F(RecordFileTest, ReadOnlyFolderKeepsTheOldRecord) {
  Put(kName, RecordText(100));
  fs::permissions(".", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  OfferAsPlayer(5000);

  EXPECT_EQ(Get(kName), RecordText(100));
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
}

TEST_F(RecordFileTest, UnreadableRecordFileIsLeftAlone) {
  // Its record is unknown, so it may well be better than the score.
  Put(kName, RecordText(100));
  fs::permissions(kName, fs::perms::owner_write);

  OfferAsPlayer(5000);

  fs::permissions(kName, fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(Get(kName), RecordText(100));
  EXPECT_EQ(Names(), std::vector<std::string>{kName});
}

}  // namespace
