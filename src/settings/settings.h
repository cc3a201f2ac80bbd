// The player's settings: sound levels, their own keys and controller buttons,
// and how the window opens. They live in a TOML file of the player's, are read
// once before the window opens and written back only when the player changes
// the sound in the game or their keys on the page. None of them touches the
// game's rules.
#pragma once

#include <string>
#include <vector>

// The [audio] entries are the platform's SoundLevels, read and written as they are.
#include "platform/program.h"

// The inputs a player can rebind, in the order the file's sections list them.
enum class Control { kUp, kDown, kLeft, kRight, kShot, kPause, kQuit };
constexpr int kControlCount = 7;

// Each control's name in the file ("quit-from-pause" and so on).
const char* ControlName(Control control);

// Per control, names of keys or of controller inputs.
using KeyLists = std::vector<std::string>[kControlCount];

// What giving a key to a control did to the other controls.
struct KeyGiven {
  int takenFrom = -1;    // the control that had the key too (the first, if several did), or -1
  bool swapped = false;  // it had no other key and took the keys `control` had instead
};

// Makes `key` the one key of `control`. Any other control that had it (names
// match in any case) loses it, and one left with no key at all takes the keys
// `control` had, so that every control keeps a key.
KeyGiven GiveKey(KeyLists& keys, Control control, const std::string& key);

struct WindowSettings {
  bool fullscreen = false;
  int scale = 1;  // the window's starting size in multiples of 640 x 480, 1..4
};

// Which finished games go to the score board.
enum class SubmitWhen { kBest, kEvery, kNever };

// The score board, opt-in: with no url the game never opens a connection.
struct BoardSettings {
  std::string url;   // "http://..." or "https://..."; empty: no board
  std::string name;  // the name the board shows for the player's key; empty: none asked for
  SubmitWhen submit = SubmitWhen::kBest;  // kBest: the games that set the record
};

// An http:// or https:// address with something after the scheme and no
// spaces or control characters: what [board] url and --board accept.
bool IsBoardUrl(const std::string& url);

struct Settings {
  SoundLevels sound;
  WindowSettings window;
  BoardSettings board;
  // Per control, the keys (by scan code name) and the controller inputs (by
  // button name, or a half of a stick such as "-lefty") that work it.
  KeyLists keys;
  KeyLists pad;
};

// The game as it plays without a settings file.
Settings DefaultSettings();

// Which names the platform knows, so the reader can refuse the others.
struct NameChecks {
  bool (*isKey)(const char* name);
  bool (*isPadInput)(const char* name);
};

enum class SettingsFile {
  kMissing,   // no file: the defaults, and saving makes one
  kRead,      // read; entries that were wrong kept their defaults
  kUnusable,  // not readable or not TOML: the defaults, and it is never overwritten
};

// Reads the file at `path` into `settings` (which starts from the defaults).
// Each problem becomes one line "PATH:LINE: what; what is used instead"
// appended to `problems`; the entry in question keeps its default and the
// others are read as usual. The file itself is never touched.
SettingsFile ReadSettings(const std::string& path, const NameChecks& names, Settings& settings,
                          std::vector<std::string>& problems);

// Writes the [audio] entries whose values differ between `before` and `now`
// into the file at `path`, leaving every other line of it as it was
// (comments, unknown entries and entries that were refused alike). A missing
// file is made, with its folder when `makeFolder` says so (the player's own
// config folder, 0700). The new text replaces the old in one rename; a file
// that is not TOML, cannot be read, is read-only, or sits in a folder that
// cannot be written is left alone and `problem` says why.
bool SaveSoundSettings(const std::string& path, bool makeFolder, const SoundLevels& before,
                       const SoundLevels& now, std::string& problem);

// The same for the [keys] entries of the controls whose keys differ between
// `before` and `now`, each written as a list of names.
bool SaveKeySettings(const std::string& path, bool makeFolder, const KeyLists& before, const KeyLists& now,
                     std::string& problem);
