// Rebinding keys: the rule that gives a control a key (and what the other
// controls lose), and the [keys] entries written into the player's own text
// the way the sound levels are, everything else kept byte for byte.
#include <gtest/gtest.h>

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
using Names = std::vector<std::string>;

constexpr int kUp = static_cast<int>(Control::kUp);
constexpr int kShot = static_cast<int>(Control::kShot);
constexpr int kPause = static_cast<int>(Control::kPause);

// One GiveKey case: the changes made to the defaults before the call, the control and key name
// given, the controls expected to differ afterwards, and the KeyGiven expected back.
struct Giving {
  const char* what;
  std::vector<std::pair<int, Names>> start;  // changed from the defaults
  Control control;
  const char* key;
  // This is laid over the start state, so any control not listed here must come out exactly as it
  // went in.
  std::vector<std::pair<int, Names>> after;  // the controls that differ from `start`
  // takenFrom is the index of the first control, in control order, that lost the key, or -1 when
  // none did. swapped is true when that control was left with no key and took over the giving
  // control's old list.
  KeyGiven given;
};

TEST(KeySettings, GivingAKey) {
  // Worked swap: shot defaults to Z and pause to X, so giving X to shot leaves pause with nothing;
  // pause then takes Z, shot's old list, and the report is {kPause, true}. When the loser keeps
  // another key, as up keeps Keypad 8 after losing Up, there is no swap.
  const std::vector<Giving> cases = {
      {"a key nobody has replaces the control's keys", {}, Control::kShot, "Space",
       {{kShot, {"Space"}}}, {-1, false}},
      {"a control with another key only loses this one", {}, Control::kShot, "Up",
       {{kShot, {"Up"}}, {kUp, {"Keypad 8"}}}, {kUp, false}},
      {"a control left with no key takes the keys given up (a swap)", {}, Control::kShot, "X",
       {{kShot, {"X"}}, {kPause, {"Z"}}}, {kPause, true}},
      {"names match in any case, as the platforms read them", {{kPause, {"space"}}}, Control::kShot,
       "Space", {{kShot, {"Space"}}, {kPause, {"Z"}}}, {kPause, true}},
      {"the control's own key again leaves the others alone", {{kShot, {"Z", "Space"}}}, Control::kShot,
       "Z", {{kShot, {"Z"}}}, {-1, false}},
      {"two controls sharing their one key keep sharing it", {{kPause, {"Z"}}}, Control::kShot, "Z", {},
       {-1, false}},
      {"every control that had it loses it; the first is told", {{kShot, {"Z", "W"}}, {kPause, {"W", "X"}}},
       Control::kUp, "W", {{kUp, {"W"}}, {kShot, {"Z"}}, {kPause, {"X"}}}, {kShot, false}},
  };
  for (const Giving& c : cases) {
    Settings settings = DefaultSettings();
    for (const auto& [control, names] : c.start) settings.keys[control] = names;
    // The copy is taken after the start changes, so expected differs from the input only by the
    // after entries.
    Settings expected = settings;
    for (const auto& [control, names] : c.after) expected.keys[control] = names;
    const KeyGiven given = GiveKey(settings.keys, c.control, c.key);
    EXPECT_EQ(given.takenFrom, c.given.takenFrom) << c.what;
    EXPECT_EQ(given.swapped, c.given.swapped) << c.what;
    // Every control is compared, not just the listed ones, so a key lost by an unexpected control
    // fails and is named through ControlName.
    for (int control = 0; control < kControlCount; ++control) {
      EXPECT_EQ(settings.keys[control], expected.keys[control])
          << c.what << ": " << ControlName(static_cast<Control>(control));
    }
  }
}

// One save case: the file before, the key changes made after it is read, and the exact bytes
// expected afterwards.
struct Writing {
  const char* what;
  std::optional<std::string> text;  // none: no file yet
  std::vector<std::pair<int, Names>> now;  // changed from the file's keys
  std::optional<std::string> after;  // none: no file afterwards
};

// Worked case: up and shot are both missing from a section that holds pause, so both go directly
// under [keys], up first because it comes first among the controls, and pause stays after them.
TEST(KeySettings, ChangedControlsOnlyAreWritten) {
  const std::vector<Writing> cases = {
      {"nothing changed makes no file", std::nullopt, {}, std::nullopt},
      {"a first change makes a [keys] section of that control alone", std::nullopt,
       {{kShot, {"Space"}}}, "[keys]\nshot = [\"Space\"]\n"},
      {"comments, other sections and unknown entries stay; the value is replaced where it stands",
       "# mine\n[audio]\nmusic = 40 # quiet\n\n[keys]\n# to shoot\nshot   =   \"Space\" # thumb\njump = [\"W\"]\n"
       "[window]\nscale = 2\n",
       {{kShot, {"W"}}},
       "# mine\n[audio]\nmusic = 40 # quiet\n\n[keys]\n# to shoot\nshot   =   [\"W\"] # thumb\njump = [\"W\"]\n"
       "[window]\nscale = 2\n"},
      {"a control the section lacks goes right below its header, in the controls' order",
       "[keys]\npause = [\"X\"]\n[audio]\nmute = true\n", {{kShot, {"S"}}, {kUp, {"W", "Up"}}},
       "[keys]\nup = [\"W\", \"Up\"]\nshot = [\"S\"]\npause = [\"X\"]\n[audio]\nmute = true\n"},
      {"back to the defaults writes the default lists over the player's",
       "[keys]\nup = \"W\"\nshot = [\"Space\"]\n", {{kUp, {"Up", "Keypad 8"}}, {kShot, {"Z"}}},
       "[keys]\nup = [\"Up\", \"Keypad 8\"]\nshot = [\"Z\"]\n"},
      {"an entry the game refused is replaced", "[keys]\nshot = [\"Spcae\"]\n", {{kShot, {"Space"}}},
       "[keys]\nshot = [\"Space\"]\n"},
      {"names that need escaping", "[keys]\n", {{kShot, {"\\", "'"}}}, "[keys]\nshot = [\"\\\\\", \"'\"]\n"},
      {"an inline section is edited in place", "keys = { shot = \"Space\" }\n", {{kShot, {"A"}}},
       "keys = { shot = [\"A\"] }\n"},
  };
  for (const Writing& c : cases) {
    testsupport::TempDir dir;
    const std::string path = dir.File("settings.toml");
    if (c.text) Write(path, *c.text);
    Settings before;
    std::vector<std::string> problems;
    // The result is not checked here. With no file the reader reports kMissing and still gives the
    // defaults, which is what before should hold then.
    ReadSettings(path, settingstest::Checks(), before, problems);
    Settings now = before;
    for (const auto& [control, names] : c.now) now.keys[control] = names;
    std::string problem;
    // Both the table as loaded and the changed one are passed. The expected files show that only
    // controls differing between the two are written, and that an unchanged table writes nothing.
    EXPECT_TRUE(SaveKeySettings(path, false, before.keys, now.keys, problem)) << c.what << ": " << problem;
    if (!c.after) {
      EXPECT_FALSE(fs::exists(path)) << c.what;
      continue;
    }
    EXPECT_EQ(Read(path), *c.after) << c.what;
    // And the game reads back what was written.
    Settings read;
    problems.clear();
    // Reading back must succeed with no refusal, give every control the saved keys, and leave the
    // sound levels as they were read, since only keys were saved.
    ASSERT_EQ(ReadSettings(path, settingstest::Checks(), read, problems), SettingsFile::kRead) << c.what;
    for (int control = 0; control < kControlCount; ++control) {
      EXPECT_EQ(read.keys[control], now.keys[control]) << c.what;
    }
    EXPECT_EQ(read.sound, before.sound) << c.what;
  }
}

// Each file here is refused: the save returns false, the problem names the reason, the bytes stay
// as they were, and nothing is left beside the file.
TEST(KeySettings, FilesThatCannotBeEditedAreLeftAlone) {
  const struct {
    const char* what;
    const char* text;
    const char* problem;
  } cases[] = {
      {"not TOML", "[keys\nshot = \"Space\"\n",
       "settings.toml:1: not valid TOML, so it is left as it is; the keys are not saved"},
      {"keys written as dotted keys, which an added line would break", "keys.pause = \"X\"\n",
       "its [keys] section is written in a way the game cannot edit; the keys are not saved"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const std::string path = dir.File("settings.toml");
    Write(path, c.text);
    Settings now = DefaultSettings();
    now.keys[kShot] = {"Space"};
    std::string problem;
    EXPECT_FALSE(SaveKeySettings(path, false, DefaultSettings().keys, now.keys, problem)) << c.what;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    EXPECT_EQ(Read(path), c.text) << c.what;
    // Exactly one entry is left in the folder, the settings file itself, so no temporary file
    // survives the refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << c.what;
  }
}

}  // namespace
