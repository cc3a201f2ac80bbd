// Saving the sound levels: the changed entries edited in the player's own
// text, everything else byte for byte as it was; and the files and folders
// that are left alone, with the game playing on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings_files.h"

namespace {

namespace fs = std::filesystem;
using settingstest::Read;
using settingstest::Write;

// The default levels, which the read tests check that DefaultSettings gives.
constexpr SoundLevels kDefault{100, 100, false};

// One save: the file before, the levels the game holds as read from it, the levels now, and the
// exact bytes expected after.
struct Case {
  const char* what;
  std::optional<std::string> text;  // none: no file yet
  // Only entries whose level differs between before and now are written; refused or unknown
  // entries that did not change stay as text.
  SoundLevels before, now;
  std::optional<std::string> after;  // none: no file afterwards
};

// Worked case: music was read from 0x20, TOML hex for 32. With now at {0, 70, true}, music is
// rewritten as 0 where it stands and mute is edited in place. effects, which the section lacked,
// goes directly under the [audio] header. A file with no [audio] section gains one at the end,
// after a blank line, with the missing final newline added first.
const std::vector<Case> kCases = {
    {"nothing changed makes no file", std::nullopt, kDefault, kDefault, std::nullopt},
    {"a first change makes a file of that entry alone", std::nullopt, kDefault, {90, 100, false},
     "[audio]\nmusic = 90\n"},
    {"a value replaced where it stands, comments and spacing kept",
     "# mine\n[audio]\nmusic   =   50 # loud\neffects = 100\n", {50, 100, false}, {40, 100, false},
     "# mine\n[audio]\nmusic   =   40 # loud\neffects = 100\n"},
    {"each of several changes", "[audio]\nmute = false\nmusic = 0x20\n[window]\nscale = 2\n",
     {32, 100, false}, {0, 70, true}, "[audio]\neffects = 70\nmute = true\nmusic = 0\n[window]\nscale = 2\n"},
    {"unknown and refused entries stay as they are",
     "volume = 3\n[audio]\nmusik = 1\nmusic = 500\n[keys]\nshot = [\"Spcae\"]\n", kDefault,
     {100, 100, true}, "volume = 3\n[audio]\nmute = true\nmusik = 1\nmusic = 500\n[keys]\nshot = [\"Spcae\"]\n"},
    {"a refused entry the player then changes", "[audio]\nmusic = \"loud\"\n", kDefault,
     {90, 100, false}, "[audio]\nmusic = 90\n"},
    {"no [audio] yet, and no newline at the end", "[window]\nscale = 2", kDefault, {100, 50, false},
     "[window]\nscale = 2\n\n[audio]\neffects = 50\n"},
    {"an inline section, with a wide character before the value",
     "audio = { \"é\" = 1, music = 50 }\n", {50, 100, false}, {60, 100, false},
     "audio = { \"é\" = 1, music = 60 }\n"},
};

// The file gets a folder of its own, so the listing counts only what the save leaves beside it.
std::string Folder(const testsupport::TempDir& dir) { return dir.File("corvanet"); }

TEST(SettingsWrite, ChangedEntriesOnly) {
  for (const Case& c : kCases) {
    testsupport::TempDir dir;
    fs::create_directory(Folder(dir));
    const std::string path = Folder(dir) + "/settings.toml";
    if (c.text) Write(path, *c.text);
    std::string problem;
    // true lets the save make missing folders; here the folder already exists.
    EXPECT_TRUE(SaveSoundSettings(path, true, c.before, c.now, problem)) << c.what << ": " << problem;
    if (c.after) {
      EXPECT_EQ(Read(path), *c.after) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(path)) << c.what;
    }
    // No temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder(dir)), fs::directory_iterator()),
              c.after ? 1 : 0)
        << c.what;
  }
}

TEST(SettingsWrite, SavedFileReadsBackAsSaved) {
  testsupport::TempDir dir;
  const std::string path = dir.File("settings.toml");
  Write(path, "# levels\n[keys]\nshot = [\"Space\"]\n");
  std::string problem;
  ASSERT_TRUE(SaveSoundSettings(path, false, kDefault, {30, 60, true}, problem)) << problem;
  Settings read;
  std::vector<std::string> problems;
  ASSERT_EQ(ReadSettings(path, settingstest::Checks(), read, problems), SettingsFile::kRead);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(read.sound, (SoundLevels{30, 60, true}));
  // The [keys] section, which the save does not touch, still reads as written and adds no problem
  // lines.
  EXPECT_EQ(read.keys[static_cast<int>(Control::kShot)], std::vector<std::string>{"Space"});
}

TEST(SettingsWrite, MissingFolderIsMadeForThePlayerOnly) {
  testsupport::TempDir dir;
  // Two folder levels are missing here.
  const std::string path = dir.File("config/corvanet/settings.toml");
  std::string problem;
  ASSERT_TRUE(SaveSoundSettings(path, true, kDefault, {100, 100, true}, problem)) << problem;
  EXPECT_EQ(Read(path), "[audio]\nmute = true\n");
  // Only the innermost folder made is checked: read, write and search for the owner alone.
  EXPECT_EQ(fs::status(dir.File("config/corvanet")).permissions(), fs::perms::owner_all);

  // A file named on the command line is not given folders of its own.
  const std::string elsewhere = dir.File("nowhere/settings.toml");
  // With false the missing folder is not made, the save fails and nothing is created.
  EXPECT_FALSE(SaveSoundSettings(elsewhere, false, kDefault, {100, 100, true}, problem));
  EXPECT_FALSE(fs::exists(dir.File("nowhere")));
}

TEST(SettingsWrite, LinkedFileIsWrittenWhereItPoints) {
  testsupport::TempDir dir;
  Write(dir.File("dotfiles.toml"), "[audio]\nmusic = 10\n");
  fs::create_symlink(dir.File("dotfiles.toml"), dir.File("settings.toml"));
  std::string problem;
  ASSERT_TRUE(SaveSoundSettings(dir.File("settings.toml"), false, {10, 100, false}, {20, 100, false},
                                problem))
      << problem;
  // The link stays a link, and the file it points at takes the change.
  EXPECT_TRUE(fs::is_symlink(dir.File("settings.toml")));
  EXPECT_EQ(Read(dir.File("dotfiles.toml")), "[audio]\nmusic = 20\n");
}

// Saves as an ordinary player would: as root (as on CI) permission bits mean
// nothing, so the folder is handed to "nobody" and the save runs in a child
// that has given root up. True when the save succeeded.
bool SaveAsPlayer(const testsupport::TempDir& dir, const std::string& path, std::string& problem) {
  // Mute on differs from kDefault, so the save always has an entry to write.
  const SoundLevels now{100, 100, true};
  // When not running as root, permission bits already apply, so the save runs here and its problem
  // text is kept.
  if (geteuid() != 0) return SaveSoundSettings(path, false, kDefault, now, problem);
  constexpr uid_t kPlayer = 65534;
  // The recursive listing leaves out the top folder itself, hence the extra lchown after the loop.
  // lchown changes links themselves rather than what they point at.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    EXPECT_EQ(lchown(entry.path().c_str(), kPlayer, kPlayer), 0);
  }
  EXPECT_EQ(lchown(dir.path().c_str(), kPlayer, kPlayer), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The group is dropped first because once setuid has given up root, the process may no longer
    // change its group. Exit status 2 marks a failed drop.
    if (setgid(kPlayer) != 0 || setuid(kPlayer) != 0) _exit(2);
    std::string ignored;
    // _exit skips the exit handlers and the stdio flushing that the child inherited from the test
    // process.
    _exit(SaveSoundSettings(path, false, kDefault, now, ignored) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A failed drop or an abnormal exit fails the test rather than counting as a refused save.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
  // The child's message is not passed back, so the problem text is checked only when the test is
  // not running as root.
  problem = "(said by the child)";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Refusal {
  const char* what;
  const char* text;
  fs::perms fileMode, folderMode;
  const char* problem;  // part of what is said, when the test can hear it
};

// Worked case: a folder with read and search but no write leaves the file itself writable, yet the
// save is expected to fail with 'cannot write in', so saving needs to make entries in the folder.
TEST(SettingsWrite, FilesThatCannotBeSavedAreLeftAsTheyWere) {
  const std::vector<Refusal> cases = {
      {"not TOML", "[audio\nmusic = 5\n", fs::perms::owner_read | fs::perms::owner_write,
       fs::perms::owner_all, ":1: not valid TOML, so it is left as it is"},
      {"read-only file", "[audio]\nmusic = 5\n", fs::perms::owner_read, fs::perms::owner_all,
       ": read-only"},
      {"folder that cannot be written", "[audio]\nmusic = 5\n",
       fs::perms::owner_read | fs::perms::owner_write,
       fs::perms::owner_read | fs::perms::owner_exec, "cannot write in "},
      {"audio written as dotted keys, which an added line would break",
       "audio.music = 5\n", fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all,
       "written in a way the game cannot edit"},
  };
  for (const Refusal& c : cases) {
    testsupport::TempDir dir;
    fs::create_directory(Folder(dir));
    const std::string path = Folder(dir) + "/settings.toml";
    Write(path, c.text);
    fs::permissions(path, c.fileMode);
    // The folder mode is set last, after the file is written and given its own mode.
    fs::permissions(Folder(dir), c.folderMode);
    std::string problem;
    EXPECT_FALSE(SaveAsPlayer(dir, path, problem)) << c.what;
    if (geteuid() != 0) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
    // The folder's permissions are put back before the checks below.
    fs::permissions(Folder(dir), fs::perms::owner_all);
    EXPECT_EQ(Read(path), c.text) << c.what;
    // One entry is left, the file itself, so no temporary file survives a refused save.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder(dir)), fs::directory_iterator()), 1)
        << c.what << ": something left beside the file";
  }
}

}  // namespace
