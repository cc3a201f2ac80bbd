/*
 * Reads one settings file and applies its window, sound, key and pad settings through the
 * platform, with the command line overriding the file. It then keeps the file in step with what
 * the player changes during the run. UsePlayerSettings must run first, because it fills
 * settingsPath and makeFolder, which every save and every reread uses. Sound levels are checked
 * each frame against lastSeen and written only after kSettleFrames unchanged frames. Key changes
 * are written before they are bound, and keys are always reread from the file.
 */
#include "app/player_settings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/program.h"
#include "settings/settings.h"
#include "storage/user_folders.h"

namespace {

// The pad bit each control sets, in the order of Control.
constexpr std::uint32_t kControlBits[kControlCount] = {kPadUp, kPadDown, kPadLeft, kPadRight,
                                                       kPadZ,  kPadX,    kPadQ};

// About the time the sound indicator stays up after the last key.
constexpr int kSettleFrames = 90;

std::string settingsPath;  // empty: no settings file at all (no home folder)
// True only when settingsPath came from the home folder rather than the command line; it is handed
// to each save call as is.
bool makeFolder = false;
SoundLevels saved;     // the levels the file holds, or would hold if read
SoundLevels lastSeen;  // the game's own until the settings are read
// Set when the levels differ from lastSeen, and cleared by Save.
bool unsaved = false;
// Counts unchanged frames since the last change; Save runs when the count reaches kSettleFrames.
int quietFrames = 0;
// Only the first failed save of the run is printed, so a failing save is not reported on every
// later attempt.
bool toldCannotSave = false;

// "a/b/settings.toml" gives "a/b", a bare "settings.toml" gives ".", and "/settings.toml" gives an
// empty string.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void Bind(void (*bind)(std::uint32_t, const char* const*, int), std::uint32_t bit,
          const std::vector<std::string>& names) {
  // The pointers borrow each string's buffer, so they are valid only while names is untouched,
  // which holds for the length of this call.
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  bind(bit, pointers.data(), static_cast<int>(pointers.size()));
}

void Save() {
  // Cleared before anything can fail, so a missing file or a failed write is not retried every
  // frame, only after the levels change again.
  unsaved = false;
  quietFrames = 0;
  if (settingsPath.empty()) return;
  const SoundLevels wanted = GetSoundLevels();
  std::string problem;
  if (SaveSoundSettings(settingsPath, makeFolder, saved, wanted, problem)) {
    // saved moves only on success, so the next save still compares against what the file really
    // holds.
    saved = wanted;
  } else if (!toldCannotSave) {
    std::fprintf(stderr, "corvanet: %s\n", problem.c_str());
    toldCannotSave = true;
  }
}

// Writes the keys changed from `before` and binds them all.
bool SetPlayerKeys(const KeyLists& before, const KeyLists& keys, std::string& problem) {
  // Nothing is bound unless the write succeeds, which keeps the bindings and the file alike; every
  // control is rebound, not only the changed ones.
  if (!SaveKeySettings(settingsPath, makeFolder, before, keys, problem)) return false;
  for (int c = 0; c < kControlCount; ++c) Bind(BindKeys, kControlBits[c], keys[c]);
  return true;
}

// The file the command line names, else the player's own settings.toml;
// empty without a home folder.
std::string SettingsPath(const CommandLine& line, bool& own) {
  char folder[kFolderPathMax];
  own = false;
  // A named file wins, and own stays false even when a home folder exists.
  if (!line.settingsFile.empty()) return line.settingsFile;
  if (!UserFolderPath(UserFolder::kConfig, folder, sizeof folder)) return {};
  own = true;
  return std::string(folder) + "/settings.toml";
}

}  // namespace

BoardSettings PlayerBoard(const CommandLine& line, bool tell) {
  bool own = false;
  const std::string path = SettingsPath(line, own);
  Settings settings = DefaultSettings();
  if (!path.empty()) {
    std::vector<std::string> problems;
    // Reads the file afresh into a local copy and touches none of the shared state, so this can
    // run before UsePlayerSettings.
    ReadSettings(path, {IsKeyName, IsPadInputName}, settings, problems);
    for (const std::string& problem : problems) {
      if (tell) std::fprintf(stderr, "corvanet: %s\n", problem.c_str());
    }
  }
  if (!line.board.empty()) settings.board.url = line.board;
  if (!line.name.empty()) settings.board.name = line.name;
  return settings.board;
}

void UsePlayerSettings(const CommandLine& line) {
  settingsPath = SettingsPath(line, makeFolder);

  Settings settings = DefaultSettings();
  if (!settingsPath.empty()) {
    std::vector<std::string> problems;
    ReadSettings(settingsPath, {IsKeyName, IsPadInputName}, settings, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "corvanet: %s\n", problem.c_str());
    // The controller mappings are looked for beside the settings file, so "cfg/settings.toml"
    // gives "cfg/gamecontrollerdb.txt".
    const std::string mappings = FolderOf(settingsPath) + "/gamecontrollerdb.txt";
    SetControllerMappingFile(mappings.c_str());
  }
  saved = settings.sound;

  // A negative line.fullscreen leaves the choice to the file; 1 means fullscreen and any other
  // non-negative value means windowed.
  const bool fullscreen = line.fullscreen >= 0 ? line.fullscreen == 1 : settings.window.fullscreen;
  SetWindowedMode(!fullscreen);
  SetWindowScale(line.scale > 0 ? line.scale : settings.window.scale);
  // lastSeen starts as exactly what SetSoundLevels applies, so KeepPlayerSettings sees no change,
  // and writes nothing, until the player alters a level.
  lastSeen = settings.sound;
  lastSeen.mute = lastSeen.mute || line.mute;
  SetSoundLevels(lastSeen);
  for (int c = 0; c < kControlCount; ++c) {
    Bind(BindKeys, kControlBits[c], settings.keys[c]);
    Bind(BindPadInputs, kControlBits[c], settings.pad[c]);
  }
}

bool ReadPlayerKeys(KeyLists& keys, std::string& problem) {
  Settings settings = DefaultSettings();
  bool usable = false;
  if (settingsPath.empty()) {
    problem = "there is no settings file";
  } else {
    // Problems with single entries were told at start; they keep their defaults here too.
    std::vector<std::string> problems;
    // Only a wholly unusable file fails; bad single entries still count as usable.
    usable = ReadSettings(settingsPath, {IsKeyName, IsPadInputName}, settings, problems) !=
             SettingsFile::kUnusable;
    if (!usable) problem = problems.empty() ? settingsPath + ": cannot be read" : problems.front();
  }
  // Filled even on failure, with the defaults, so callers always get lists to show.
  for (int c = 0; c < kControlCount; ++c) keys[c] = settings.keys[c];
  return usable;
}

bool GivePlayerKey(Control control, const std::string& key, KeyGiven& given, std::string& problem) {
  if (!IsKeyName(key.c_str())) {
    problem = "no key is called '" + key + "'";
    return false;
  }
  KeyLists before;
  if (!ReadPlayerKeys(before, problem)) return false;
  KeyLists keys;
  // before is kept as read, so SetPlayerKeys can write only what GiveKey changed.
  for (int c = 0; c < kControlCount; ++c) keys[c] = before[c];
  given = GiveKey(keys, control, key);
  return SetPlayerKeys(before, keys, problem);
}

bool ResetPlayerKeys(std::string& problem) {
  KeyLists before;
  if (!ReadPlayerKeys(before, problem)) return false;
  return SetPlayerKeys(before, DefaultSettings().keys, problem);
}

void KeepPlayerSettings() {
  const SoundLevels now = GetSoundLevels();
  if (now != lastSeen) {
    lastSeen = now;
    unsaved = true;
    quietFrames = 0;
    return;
  }
  // After a change, the 90th unchanged call in a row reaches kSettleFrames and saves; any change
  // in between starts the count over.
  if (unsaved && ++quietFrames >= kSettleFrames) Save();
}

void SavePlayerSettings() {
  // Runs first so that a change made in the last frame is noticed before the final save.
  KeepPlayerSettings();
  if (unsaved) Save();
}
