// The settings file read as a table of files: what each gives, and for every
// kind of wrong entry the one line that names it while the rest still count.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings_files.h"

namespace {

using settingstest::Checks;
using settingstest::Write;

// One file to read: its text, the changes it should make to the defaults, and the problem lines
// expected, in order.
struct Case {
  const char* what;
  const char* text;
  std::function<void(Settings&)> expect;  // changes to the defaults
  // Each entry is matched as a prefix after the path and a colon, so the end of a message can be
  // left out.
  std::vector<std::string> problems;      // "LINE: start of the problem"
};

// Replaces shot's whole key list.
void Shot(Settings& s, std::vector<std::string> keys) {
  s.keys[static_cast<int>(Control::kShot)] = std::move(keys);
}

const Case kCases[] = {
    {"empty", "", [](Settings&) {}, {}},
    {"only comments", "# nothing here yet\n", [](Settings&) {}, {}},
    {"audio",
     "[audio]\nmusic = 40\neffects = 0\nmute = true\n",
     [](Settings& s) { s.sound = {40, 0, true}; },
     {}},
    {"window",
     "[window]\nfullscreen = true\nscale = 3\n",
     [](Settings& s) { s.window = {true, 3}; },
     {}},
    {"keys, a list or one name",
     "[keys]\nshot = [\"Space\", \"Z\"]\npause = \"X\"\nup = []\n",
     [](Settings& s) {
       Shot(s, {"Space", "Z"});
       // An empty list is kept as no keys at all; it is not replaced by the default.
       s.keys[static_cast<int>(Control::kUp)].clear();
     },
     {}},
    {"pad",
     "[pad]\nshot = [\"x\"]\nquit-from-pause = [\"y\", \"back\"]\n",
     [](Settings& s) {
       s.pad[static_cast<int>(Control::kShot)] = {"x"};
       // quit-from-pause is the file's name for kQuit, as the default listing below shows.
       s.pad[static_cast<int>(Control::kQuit)] = {"y", "back"};
     },
     {}},
    {"levels out of range and of the wrong kind",
     "[audio]\nmusic = 101\neffects = -1\nmute = \"yes\"\n[window]\nscale = 0\nfullscreen = 1\n",
     [](Settings&) {},
     {"2: audio.music must be a whole number from 0 to 100; using 100",
      "3: audio.effects must be a whole number from 0 to 100; using 100",
      "4: audio.mute must be true or false; using false",
      "6: window.scale must be a whole number from 1 to 4; using 1",
      "7: window.fullscreen must be true or false; using false"}},
    {"a fraction is not a level", "[audio]\nmusic = 50.5\n", [](Settings&) {},
     {"2: audio.music must be a whole number"}},
    {"an unknown key name keeps that control's default and only it",
     "[keys]\nshot = [\"Space\", \"Spcae\"]\npause = [\"Q\"]\n",
     [](Settings& s) { s.keys[static_cast<int>(Control::kPause)] = {"Q"}; },
     {"2: keys.shot: no key is called 'Spcae'; using Z"}},
    {"an unknown button name",
     "[pad]\n\nleft = [\n  \"dpleft\",\n  \"trigger\",\n]\n",
     [](Settings&) {},
     {"5: pad.left: no controller button is called 'trigger'; using dpleft, -leftx"}},
    {"a name not in quotes", "[keys]\nshot = [1]\n", [](Settings&) {},
     {"2: keys.shot must list names in quotes; using Z"}},
    {"unknown entries are reported and do not stop the rest",
     "volume = 3\n[audio]\nmusik = 50\nmusic = 50\n[keys]\njump = [\"Z\"]\n[extras]\nx = 1\n",
     [](Settings& s) { s.sound.music = 50; },
     {"1: unknown setting volume", "3: unknown setting audio.musik", "6: unknown setting keys.jump",
      "7: unknown setting extras"}},
    {"board",
     "[board]\nurl = \"https://scores.example/\"\nname = \"Ann\"\nsubmit = \"every\"\n",
     [](Settings& s) { s.board = {"https://scores.example/", "Ann", SubmitWhen::kEvery}; },
     {}},
    {"a board's entries that cannot be used keep their defaults",
     "[board]\nurl = \"ftp://scores.example\"\nname = 7\nsubmit = \"always\"\nport = 80\n",
     [](Settings&) {},
     {"2: board.url must be an http:// or https:// address in quotes; using no board",
      "3: board.name must be a name in quotes; using none",
      "4: board.submit must be \"best\", \"every\" or \"never\"; using \"best\"",
      "5: unknown setting board.port"}},
    {"an address with a space, and nothing after the scheme",
     "[board]\nurl = \"http://a b\"\n[window]\nscale = 2\n",
     [](Settings& s) { s.window.scale = 2; },
     {"2: board.url must be"}},
    {"a section that is not a section", "audio = 5\n[window]\nscale = 2\n",
     [](Settings& s) { s.window.scale = 2; },
     {"1: 'audio' must be a section; using its defaults"}},
};

// Flattens every field into one text, with sound, window and board first and then a line per
// control as 'name: keys / buttons'. One comparison therefore covers everything, and a failure
// prints both settings whole.
std::string Describe(const Settings& s) {
  std::string text = "music " + std::to_string(s.sound.music) + " effects " +
                     std::to_string(s.sound.effects) + " mute " + std::to_string(s.sound.mute) +
                     " fullscreen " + std::to_string(s.window.fullscreen) + " scale " +
                     std::to_string(s.window.scale) + " board " + s.board.url + " | " + s.board.name + " | " +
                     std::to_string(static_cast<int>(s.board.submit));
  for (int c = 0; c < kControlCount; ++c) {
    text += std::string("\n") + ControlName(static_cast<Control>(c)) + ":";
    for (const std::string& key : s.keys[c]) text += " " + key;
    text += " /";
    for (const std::string& button : s.pad[c]) text += " " + button;
  }
  return text;
}

TEST(SettingsRead, TableOfFiles) {
  for (const Case& c : kCases) {
    testsupport::TempDir dir;
    const std::string path = dir.File("settings.toml");
    Write(path, c.text);
    Settings expected = DefaultSettings();
    // expect edits the defaults into what this file should give.
    c.expect(expected);
    Settings read;
    read.sound.music = 7;  // the reader starts from the defaults, whatever it is given
    std::vector<std::string> problems;
    // Every table case reads as kRead, even those with refused entries, which only add problem
    // lines.
    EXPECT_EQ(ReadSettings(path, Checks(), read, problems), SettingsFile::kRead) << c.what;
    EXPECT_EQ(Describe(read), Describe(expected)) << c.what;
    // ASSERT stops the case here, so the loop below never indexes past either vector.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.what;
    for (std::size_t i = 0; i < problems.size(); ++i) {
      // rfind at position 0 is a prefix test: it returns 0 only when the line starts with the
      // path, a colon and the expected text.
      EXPECT_EQ(problems[i].rfind(path + ":" + c.problems[i], 0), 0u)
          << c.what << ": " << problems[i];
    }
    // Reading must not rewrite the file, not even to correct it.
    EXPECT_EQ(settingstest::Read(path), c.text) << c.what << ": the reader changed the file";
  }
}

// A file that is not there is no problem: the reader gives the defaults and kMissing, reports no
// lines and makes no file.
TEST(SettingsRead, MissingFileGivesTheDefaultsQuietly) {
  testsupport::TempDir dir;
  Settings read;
  std::vector<std::string> problems;
  EXPECT_EQ(ReadSettings(dir.File("settings.toml"), Checks(), read, problems), SettingsFile::kMissing);
  EXPECT_EQ(Describe(read), Describe(DefaultSettings()));
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("settings.toml"))) << "reading made a file";
}

TEST(SettingsRead, DefaultsAreTheGamesOwnKeys) {
  const Settings s = DefaultSettings();
  EXPECT_EQ(s.sound, (SoundLevels{100, 100, false}));
  EXPECT_EQ(s.window.scale, 1);
  EXPECT_FALSE(s.window.fullscreen);
  // Skips Describe's first line, which holds sound, window and board, and compares the per-control
  // lines: keys before the slash, pad inputs after it.
  EXPECT_EQ(Describe(s).substr(Describe(s).find('\n') + 1),
            "up: Up Keypad 8 / dpup -lefty\n"
            "down: Down Keypad 2 / dpdown +lefty\n"
            "left: Left Keypad 4 / dpleft -leftx\n"
            "right: Right Keypad 6 / dpright +leftx\n"
            "shot: Z / a\n"
            "pause: X / b start\n"
            "quit-from-pause: Q / back");
}

// One file the reader must reject as a whole.
struct Unusable {
  const char* what;
  std::function<std::string(const testsupport::TempDir&)> make;  // gives the path
  const char* problem;  // after "PATH"
};

// A file that fails as a whole gives kUnusable, the full defaults and a single line. In the first
// case even the valid music = 50 above the broken line is not kept, and a repeated entry counts as
// invalid TOML.
TEST(SettingsRead, UnusableFilesGiveTheDefaultsAndOneLine) {
  const std::vector<Unusable> cases = {
      {"not TOML",
       [](const testsupport::TempDir& dir) {
         Write(dir.File("s.toml"), "[audio]\nmusic = 50\nmute = = true\n");
         return dir.File("s.toml");
       },
       ":3: not valid TOML ("},
      {"the same entry twice",
       [](const testsupport::TempDir& dir) {
         Write(dir.File("s.toml"), "[audio]\nmusic = 50\nmusic = 60\n");
         return dir.File("s.toml");
       },
       ":3: not valid TOML ("},
      {"a folder",
       [](const testsupport::TempDir& dir) {
         std::filesystem::create_directory(dir.File("s.toml"));
         return dir.File("s.toml");
       },
       ": not a plain file; using the default settings"},
  };
  for (const Unusable& c : cases) {
    testsupport::TempDir dir;
    const std::string path = c.make(dir);
    // A folder cannot be read as a file, so before stays empty for it and the comparison at the
    // end is skipped.
    const std::string before = std::filesystem::is_regular_file(path) ? settingstest::Read(path) : "";
    Settings read;
    std::vector<std::string> problems;
    EXPECT_EQ(ReadSettings(path, Checks(), read, problems), SettingsFile::kUnusable) << c.what;
    EXPECT_EQ(Describe(read), Describe(DefaultSettings())) << c.what;
    ASSERT_EQ(problems.size(), 1u) << c.what;
    // The expected text follows the path directly, as in ':3: not valid TOML (' or ': not a plain
    // file'.
    EXPECT_EQ(problems[0].rfind(path + c.problem, 0), 0u) << c.what << ": " << problems[0];
    if (!before.empty()) {
      EXPECT_EQ(settingstest::Read(path), before) << c.what;
    }
  }
}

}  // namespace
