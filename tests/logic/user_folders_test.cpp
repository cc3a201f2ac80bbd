// Where an installed game keeps what is the player's: the XDG folders chosen
// from the environment, the folder made 0700 only when the first record is
// written, no record at all when it cannot be made; and the data folder that
// stands in for "./data/" in the paths the game names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/data_paths.h"
#include "platform/program.h"
#include "storage/record_file.h"
#include "storage/user_folders.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// "レコード.txt" in UTF-8, and the first record a game with score 0 leaves.
const std::string kName = "\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89.txt";
const std::string kRecordOfZero =
    "\x81\xA1\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\r\n"
    "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x83\x6E\x83\x43\x83\x58\x83\x52\x83\x41\x82\xCD"
    "0\x93\x5F\x82\xC5\x82\xB7\x81\x9A";

// Sets (or with nullopt removes) an environment variable for one test.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct FolderCase {
  const char* what;
  UserFolder folder;
  std::optional<std::string> xdg;   // XDG_DATA_HOME or XDG_CONFIG_HOME
  std::optional<std::string> home;  // HOME
  std::optional<std::string> expected;  // nullopt: no folder
};

const FolderCase kFolderCases[] = {
    {"data from XDG_DATA_HOME", UserFolder::kData, "/x/data", "/home/p", "/x/data/corvanet"},
    {"data under HOME without it", UserFolder::kData, std::nullopt, "/home/p",
     "/home/p/.local/share/corvanet"},
    {"an empty XDG_DATA_HOME counts as unset", UserFolder::kData, "", "/home/p",
     "/home/p/.local/share/corvanet"},
    {"a relative XDG_DATA_HOME is ignored", UserFolder::kData, "rel/data", "/home/p",
     "/home/p/.local/share/corvanet"},
    {"neither: no folder", UserFolder::kData, std::nullopt, std::nullopt, std::nullopt},
    {"a relative HOME is no home", UserFolder::kData, std::nullopt, "home/p", std::nullopt},
    {"config from XDG_CONFIG_HOME", UserFolder::kConfig, "/x/config", "/home/p", "/x/config/corvanet"},
    {"config under HOME without it", UserFolder::kConfig, std::nullopt, "/home/p",
     "/home/p/.config/corvanet"},
    {"a relative XDG_CONFIG_HOME is ignored", UserFolder::kConfig, "cfg", "/home/p",
     "/home/p/.config/corvanet"},
};

TEST(UserFolderPath, FollowsTheXdgRules) {
  for (const FolderCase& c : kFolderCases) {
    const char* variable = c.folder == UserFolder::kData ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME";
    ScopedVariable xdg(variable, c.xdg);
    ScopedVariable home("HOME", c.home);
    char path[kFolderPathMax];
    const bool found = UserFolderPath(c.folder, path, sizeof path);
    EXPECT_EQ(found, c.expected.has_value()) << c.what;
    if (found && c.expected) {
      EXPECT_EQ(std::string(path), *c.expected) << c.what;
    }
  }
}

TEST(UserFolderPath, APathTooLongForTheBufferIsNoFolder) {
  ScopedVariable xdg("XDG_DATA_HOME", "/" + std::string(5000, 'x'));
  char path[kFolderPathMax];
  EXPECT_FALSE(UserFolderPath(UserFolder::kData, path, sizeof path));
  char small[16];
  ScopedVariable shortXdg("XDG_DATA_HOME", "/abcdefgh");
  EXPECT_FALSE(UserFolderPath(UserFolder::kData, small, sizeof small)) << "/abcdefgh/corvanet needs 19 bytes";
}

fs::perms Mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

TEST(MakeUserFolder, MakesEveryMissingFolderOwnerOnlyAndLeavesTheOthersAlone) {
  testsupport::TempDir scratch;
  const fs::path base = scratch.path() / "home";
  fs::create_directory(base);
  fs::permissions(base, fs::perms(0755));
  const fs::path folder = base / ".local" / "share" / "corvanet";

  ASSERT_TRUE(MakeUserFolder(folder.c_str()));
  for (const fs::path& made : {base / ".local", base / ".local" / "share", folder}) {
    EXPECT_EQ(Mode(made), fs::perms::owner_all) << made;
  }
  EXPECT_EQ(Mode(base), fs::perms(0755)) << "a folder that was there keeps its mode";
  // Made already: still a success, and nothing changes.
  EXPECT_TRUE(MakeUserFolder(folder.c_str()));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(MakeUserFolder, FailsWhereAFileStandsInTheWay) {
  testsupport::TempDir scratch;
  std::ofstream(scratch.path() / "file") << "x";
  EXPECT_FALSE(MakeUserFolder((scratch.path() / "file").c_str())) << "the folder itself is a file";
  EXPECT_FALSE(MakeUserFolder((scratch.path() / "file" / "corvanet").c_str())) << "a file above it";
  EXPECT_FALSE(MakeUserFolder(""));
}

std::optional<std::string> Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The record of an installed game, with the test's scratch folder as the
// working folder; the record goes back to the working folder afterwards.
class RecordFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::create_directory(work);
    fs::current_path(work);
  }
  void TearDown() override {
    SetRecordFolder(".");
    fs::current_path(saved_);
  }

  testsupport::TempDir scratch;
  const fs::path work = scratch.path() / "work";
  const fs::path player = scratch.path() / "data-home" / "corvanet";

 private:
  fs::path saved_;
};

TEST_F(RecordFolder, IsMadeWhenTheFirstRecordIsWrittenAndHoldsIt) {
  ASSERT_TRUE(SetRecordFolder(player.c_str()));
  EXPECT_FALSE(fs::exists(scratch.path() / "data-home")) << "made before anything was written";

  UpdateRecordFile(0);
  EXPECT_EQ(Read(player / kName), kRecordOfZero);
  EXPECT_EQ(Mode(player), fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(work)) << "something was written into the working folder";
  // The record is read back from there too: a lower score leaves it, a higher one replaces it.
  UpdateRecordFile(-5);
  EXPECT_EQ(Read(player / kName), kRecordOfZero);
  UpdateRecordFile(70);
  EXPECT_NE(Read(player / kName), kRecordOfZero);
  // Only the record: the temporary file of the rewrite is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(player), fs::directory_iterator()), 1);
}

TEST_F(RecordFolder, ThatCannotBeMadeKeepsNoRecordAndWritesNothingElsewhere) {
  std::ofstream(scratch.path() / "data-home") << "a file where the folder should go";
  ASSERT_TRUE(SetRecordFolder(player.c_str()));
  UpdateRecordFile(300);
  EXPECT_TRUE(fs::is_empty(work));
  EXPECT_EQ(Read(scratch.path() / "data-home"), "a file where the folder should go");
}

TEST_F(RecordFolder, NoneKeepsNoRecordAtAll) {
  ASSERT_TRUE(SetRecordFolder(nullptr));
  UpdateRecordFile(300);
  EXPECT_TRUE(fs::is_empty(work));
  // An empty or overlong path is refused and changes nothing.
  EXPECT_FALSE(SetRecordFolder(""));
  EXPECT_FALSE(SetRecordFolder(("/" + std::string(kFolderPathMax, 'x')).c_str()));
  UpdateRecordFile(300);
  EXPECT_TRUE(fs::is_empty(work));
}

struct PathCase {
  const char* folder;  // nullptr: none chosen
  const char* path;
  const char* opened;
};

TEST(DataPath, OnlyTheGamesDataPathsMoveToTheChosenFolder) {
  const PathCase cases[] = {
      {nullptr, "./data/char.bmp", "./data/char.bmp"},
      {"/usr/share/games/corvanet/data", "./data/char.bmp", "/usr/share/games/corvanet/data/char.bmp"},
      {"/opt/d", "./data/quil_town008.mid", "/opt/d/quil_town008.mid"},
      {"/opt/d", "./database.bmp", "./database.bmp"},
      {"/opt/d", "data/char.bmp", "data/char.bmp"},
      {"/opt/d", "/tmp/char.bmp", "/tmp/char.bmp"},
  };
  for (const PathCase& c : cases) {
    SetDataFolder(c.folder);
    EXPECT_STREQ(DataPath(c.path), c.opened) << (c.folder ? c.folder : "(none)") << " " << c.path;
  }
  SetDataFolder(nullptr);
  EXPECT_EQ(DataPath(nullptr), nullptr);
}

}  // namespace
